#include "retrieval/request.h"

#include <QHostAddress>
#include <QUrl>
#include <cctype>

#include "app/settings.h"
#include "app/texthelpers.h"
#include "model/kestitem.h"

namespace {

// Servers refuse a longer request line (414, or the connection closed), so none is sent.
constexpr qsizetype LongestPath = 8192;
// Quoted in a reason, the typed text is cut here: the reason ends up in a status caption.
constexpr qsizetype LongestQuote = 100;

bool StartsWith(const QString& Path, const char* Prefix) {
  return Path.startsWith(QLatin1String(Prefix), Qt::CaseInsensitive);
}

QString Quoted(const QString& Text) {
  return QLatin1Char('"') + (Text.size() > LongestQuote ? Text.left(LongestQuote) + "..." : Text) +
         QLatin1Char('"');
}

// The port text after the colon: empty means the scheme's own, anything but a plain number in range is
// no port at all (the low 16 bits of 70000 would reach a server nobody named).
int PortFromText(const QString& Text, int Default) {
  if (Text.isEmpty()) return Default;
  for (const QChar c : Text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  if (Text.size() > 5) return 0;
  const int number = Text.toInt();
  return number >= 1 && number <= 65535 ? number : 0;
}

// Only what no server takes as it stands is escaped: every printable ASCII character is left alone,
// %XX escapes and reserved characters included, so an address that worked before is sent as it was.
// (QByteArray::toPercentEncoding would escape the "%" of an escape already there.)
QString Encoded(const QString& Text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  QString encoded;
  encoded.reserve(Text.size());
  for (const char c : Text.toUtf8()) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) {
      encoded += QLatin1Char(c);
    } else {
      encoded += QLatin1Char('%');
      encoded += QLatin1Char(Hex[byte >> 4]);
      encoded += QLatin1Char(Hex[byte & 15]);
    }
  }
  return encoded;
}

bool IsHexDigit(QChar c) {
  return std::isxdigit(static_cast<unsigned char>(c.toLatin1())) != 0;
}

// A "%" that begins no %XX escape would reach the server as something the user never wrote.
QString BadEscape(const QString& Text) {
  for (qsizetype at = Text.indexOf(QLatin1Char('%')); at >= 0; at = Text.indexOf(QLatin1Char('%'), at + 1))
    if (at + 2 >= Text.size() || !IsHexDigit(Text[at + 1]) || !IsHexDigit(Text[at + 2]))
      return Text.mid(at, 3);
  return {};
}

bool IsAscii(const QString& Text) {
  for (const QChar c : Text)
    if (c.unicode() > 127) return false;
  return true;
}

// The host and port between the user-info and the path, into Address, its absolute form included.
void TakeHostAndPort(const QString& Text, TAddress& Address) {
  QString portText;
  if (Text.startsWith(QLatin1Char('['))) {
    const qsizetype close = Text.indexOf(QLatin1Char(']'));
    Address.Host = Text.mid(1, close < 0 ? -1 : close - 1);
    if (close < 0) {
      Address.Problem = "The IPv6 address " + Quoted(Text) + " has no closing \"]\".";
      return;
    }
    if (QHostAddress(Address.Host).protocol() != QAbstractSocket::IPv6Protocol) {
      Address.Problem = Quoted(Text.left(close + 1)) + " is no IPv6 address.";
      return;
    }
    const QString after = Text.mid(close + 1);
    if (!after.isEmpty() && !after.startsWith(QLatin1Char(':'))) {
      Address.Problem = "Only a port may follow the IPv6 address " + Quoted(Text.left(close + 1)) + ".";
      return;
    }
    portText = after.mid(1);
    Address.Absolute += Text;
  } else {
    const qsizetype colon = Text.indexOf(QLatin1Char(':'));
    const QString typed = Text.left(colon);
    portText = colon < 0 ? QString() : Text.mid(colon + 1);
    // An ASCII name stays as typed, letter case included: the bytes sent for it never change.
    Address.Host = IsAscii(typed) ? typed : QString::fromLatin1(QUrl::toAce(typed));
    if (Address.Host.isEmpty() && !typed.isEmpty()) {
      Address.Host = typed;
      Address.Problem = "IDNA refuses the host name " + Quoted(typed) + ".";
      return;
    }
    Address.Absolute += Address.Host + Text.mid(typed.size());
  }
  Address.Port = PortFromText(portText, Address.DefaultPort());
  if (Address.Port == 0) Address.Problem = Quoted(portText) + " is no port from 1 to 65535.";
}

// The path and query, from the end of the host on.
void TakePath(const QString& Rest, TAddress& Address) {
  const QString typed = Rest.left(Rest.indexOf(QLatin1Char('#')));
  if (const QString bad = BadEscape(typed); !bad.isEmpty() && Address.Valid())
    Address.Problem = Quoted(bad) + " in the path is no %XX escape.";
  const QString encoded = Encoded(typed);
  Address.URLPath = encoded.startsWith(QLatin1Char('/')) ? encoded : QLatin1Char('/') + encoded;
  if (Address.URLPath.size() > LongestPath && Address.Valid())
    Address.Problem = "The path is " + QString::number(Address.URLPath.size()) +
                      " bytes long once encoded; at most " + QString::number(LongestPath) + " are sent.";
  Address.Absolute += encoded;
}

// The host as a request line names it: an IPv6 address in brackets, so its colons are not the port's.
QString Bracketed(const QString& Host) {
  return Host.contains(QLatin1Char(':')) ? QLatin1Char('[') + Host + QLatin1Char(']') : Host;
}

}  // namespace

QString TAddress::HostLine() const {
  return Port == DefaultPort() ? Bracketed(Host) : Bracketed(Host) + QLatin1Char(':') + QString::number(Port);
}

QString TAddress::Text() const {
  return (Secure ? QStringLiteral("https://") : QStringLiteral("http://")) + HostLine() + URLPath;
}

TAddress ParseAddress(const QString& Path) {
  TAddress address;
  qsizetype start = 0;
  if (StartsWith(Path, "HTTP://")) {
    start = 7;
  } else if (StartsWith(Path, "HTTPS://")) {
    address.Secure = true;
    start = 8;
  } else if (StartsWith(Path, "HTTPS:")) {
    address.Secure = true;
    address.Port = 0;
    address.Host = Path.mid(6);
    address.Problem = "A secure address begins \"https://\".";
    return address;
  } else if (Path.startsWith(QLatin1String("//"))) {
    start = 2;
  }
  qsizetype end = start;
  while (end < Path.size() && Path[end] != QLatin1Char('/') && Path[end] != QLatin1Char('?') &&
         Path[end] != QLatin1Char('#'))
    ++end;
  const QString authority = Path.mid(start, end - start);
  const qsizetype hostStart = authority.lastIndexOf(QLatin1Char('@')) + 1;
  address.Absolute = Encoded(Path.left(start + hostStart));
  TakeHostAndPort(authority.mid(hostStart), address);
  TakePath(Path.mid(end), address);
  return address;
}

QString ExtractHost(const TmyOutlineItem* Item) {
  return ParseAddress(Item->Path).Host;
}

int ExtractPort(const TmyOutlineItem* Item) {
  return ParseAddress(Item->Path).Port;
}

QString ExtractURLPath(const TmyOutlineItem* Item) {
  return RequestPath(ParseAddress(Item->Path));
}

QString RequestPath(const TAddress& Target) {
  return Settings.hostHTTP.isEmpty() || Target.Secure ? Target.URLPath : Target.Absolute;
}

bool IsNumericAddress(const QString& Host) {
  if (Host.contains(QLatin1Char(':'))) return QHostAddress(Host).protocol() == QAbstractSocket::IPv6Protocol;
  if (Host.isEmpty() || !Host.front().isDigit()) return false;
  for (const QChar c : Host)
    if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.')) return false;
  return true;
}

QByteArray HTTPRequest(const TAddress& Target, const QString& RequestPath, const TAccess* Access,
                       const QByteArray& Extra) {
  // Sent whole even when a long path with credentials would not fit a short string.
  QByteArray request = "GET " + RequestPath.toUtf8() + " HTTP/1.0\r\nHost: " + Target.HostLine().toUtf8() +
                       "\r\nUser-Agent: Pagemole/" + ProgramVersionTag.toLatin1();
  if (Settings.AcceptCompressed) request += "\r\nAccept-Encoding: gzip";
  if (Access)
    request += "\r\nAuthorization: Basic " +
               Base64Encode((Access->UserName + QLatin1Char(':') + Access->Password).toUtf8());
  return request + "\r\n" + Extra + "\r\n";
}

QByteArray ConnectRequest(const TAddress& Target) {
  const QByteArray authority =
      (Bracketed(Target.Host) + QLatin1Char(':') + QString::number(Target.Port)).toUtf8();
  return "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\nUser-Agent: Pagemole/" +
         ProgramVersionTag.toLatin1() + "\r\n\r\n";
}
