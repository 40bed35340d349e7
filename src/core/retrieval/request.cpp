#include "retrieval/request.h"

#include "app/settings.h"
#include "app/texthelpers.h"
#include "model/kestitem.h"

namespace {

bool StartsWith(const QString& Path, const char* Prefix) {
  return Path.startsWith(QLatin1String(Prefix), Qt::CaseInsensitive);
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

}  // namespace

QString TAddress::HostLine() const {
  return Port == DefaultPort() ? Host : Host + QLatin1Char(':') + QString::number(Port);
}

QString TAddress::Text() const {
  return (Secure ? QStringLiteral("https://") : QStringLiteral("http://")) + HostLine() + URLPath;
}

TAddress ParseAddress(const QString& Path) {
  TAddress address;
  QString onward;
  if (StartsWith(Path, "HTTP://")) {
    onward = Path.mid(7);
  } else if (StartsWith(Path, "HTTPS://")) {
    address.Secure = true;
    onward = Path.mid(8);
  } else if (StartsWith(Path, "HTTPS:")) {
    address.Secure = true;
    address.Port = 0;
    address.Host = Path.mid(6);
    return address;
  } else {
    onward = Path.startsWith(QLatin1String("//")) ? Path.mid(2) : Path;
  }
  const qsizetype slash = onward.indexOf(QLatin1Char('/'));
  address.URLPath = slash < 0 ? QStringLiteral("/") : onward.mid(slash);
  QString authority = onward.left(slash);
  authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
  const qsizetype colon = authority.indexOf(QLatin1Char(':'));
  address.Host = authority.left(colon);
  address.Port = PortFromText(colon < 0 ? QString() : authority.mid(colon + 1), address.DefaultPort());
  return address;
}

QString ExtractHost(const TmyOutlineItem* Item) {
  return ParseAddress(Item->Path).Host;
}

int ExtractPort(const TmyOutlineItem* Item) {
  return ParseAddress(Item->Path).Port;
}

QString ExtractURLPath(const TmyOutlineItem* Item) {
  return RequestPath(Item->Path, ParseAddress(Item->Path));
}

QString RequestPath(const QString& Path, const TAddress& Target) {
  return Settings.hostHTTP.isEmpty() || Target.Secure ? Target.URLPath : Path;
}

bool IsNumericAddress(const QString& Host) {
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
  const QByteArray authority = (Target.Host + QLatin1Char(':') + QString::number(Target.Port)).toUtf8();
  return "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\nUser-Agent: Pagemole/" +
         ProgramVersionTag.toLatin1() + "\r\n\r\n";
}
