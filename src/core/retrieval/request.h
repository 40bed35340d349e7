#pragma once
// Taking an item's path apart, and the HTTP/1.0 requests sent for it.
#include <QByteArray>
#include <QString>

class TmyOutlineItem;
struct TAccess;

// Where a path points: the scheme, the host (user-info dropped), the port and the server-relative path,
// each as it goes on the wire.
struct TAddress {
  bool Secure = false;
  // As typed; a name with characters beyond ASCII in its ASCII ("xn--") form, an IPv6 address without
  // its brackets. Empty when the path names none.
  QString Host;
  int Port = 80;  // 0 when the text after the colon is no port in 1..65535
  // From the first "/" on, or "/" and the query of an address without a path; "/" when there is none.
  // The fragment is cut off; spaces, control characters and whatever lies beyond ASCII are written as
  // %XX of their UTF-8 bytes, everything else stays as typed.
  QString URLPath;
  // What a proxy is asked for: the address as typed, with its host and path written as above.
  QString Absolute;
  QString Problem;  // why the address is not valid; empty when it is

  int DefaultPort() const { return Secure ? 443 : 80; }
  bool Valid() const { return Problem.isEmpty(); }
  // The Host line's value: the host (an IPv6 address in brackets), and the port when it is not the
  // scheme's own.
  QString HostLine() const;
  // The address written out again, as redirects and status texts name it.
  QString Text() const;
};

// A missing "http://" or "//" means http; "https://" asks for a secure connection. A path that begins
// "https:" without the slashes names no host we could take apart, and so is not valid. The host ends at
// the first "/", "?" or "#".
TAddress ParseAddress(const QString& Path);

// The host as TAddress holds it; empty when the path names none.
QString ExtractHost(const TmyOutlineItem* Item);
// The port after the host, the scheme's own when there is none; 0 when it is no port in 1..65535.
int ExtractPort(const TmyOutlineItem* Item);
// The path to ask for: the whole address through a proxy (a secure connection through the proxy asks
// the server itself, so the server-relative part), the server-relative part otherwise.
QString ExtractURLPath(const TmyOutlineItem* Item);
QString RequestPath(const TAddress& Target);
// A host text made of digits and dots only, or an IPv6 address, is an address used without a lookup.
bool IsNumericAddress(const QString& Host);
// The request line, the Host line, the user agent, gzip asked for when the settings say so, Basic
// authorization when Access is given, and the extra header lines (each ending in CR LF) of a conditional
// request.
QByteArray HTTPRequest(const TAddress& Target, const QString& RequestPath, const TAccess* Access,
                       const QByteArray& Extra = {});
// What asks the proxy for a tunnel to the target's host and port.
QByteArray ConnectRequest(const TAddress& Target);
