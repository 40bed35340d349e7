#pragma once
// Taking an item's path apart, and the HTTP/1.0 requests sent for it.
#include <QByteArray>
#include <QString>

class TmyOutlineItem;
struct TAccess;

// Where a path points: the scheme, the host (case as typed, user-info dropped), the port and the
// server-relative path.
struct TAddress {
  bool Secure = false;
  QString Host;     // empty when the path names none
  int Port = 80;    // 0 when the text after the colon is no port in 1..65535
  QString URLPath;  // from the first "/" on, "/" when there is none

  int DefaultPort() const { return Secure ? 443 : 80; }
  bool Valid() const { return Port != 0; }
  // The Host line's value: the name, and the port when it is not the scheme's own.
  QString HostLine() const;
  // The address written out again, as redirects and status texts name it.
  QString Text() const;
};

// A missing "http://" or "//" means http; "https://" asks for a secure connection. A path that begins
// "https:" without the slashes names no host we could take apart, and so is not valid.
TAddress ParseAddress(const QString& Path);

// The host name or address text, case as typed; empty when the path names none.
QString ExtractHost(const TmyOutlineItem* Item);
// The port after the host, the scheme's own when there is none; 0 when it is no port in 1..65535.
int ExtractPort(const TmyOutlineItem* Item);
// The path to ask for: the whole path as typed through a proxy (a secure connection through the proxy
// asks the server itself, so the server-relative part), the server-relative part otherwise.
QString ExtractURLPath(const TmyOutlineItem* Item);
QString RequestPath(const QString& Path, const TAddress& Target);
// A host text made of digits and dots only is an address, used without a lookup.
bool IsNumericAddress(const QString& Host);
// The request line, the Host line, the user agent, gzip asked for when the settings say so, Basic
// authorization when Access is given, and the extra header lines (each ending in CR LF) of a conditional
// request.
QByteArray HTTPRequest(const TAddress& Target, const QString& RequestPath, const TAccess* Access,
                       const QByteArray& Extra = {});
// What asks the proxy for a tunnel to the target's host and port.
QByteArray ConnectRequest(const TAddress& Target);
