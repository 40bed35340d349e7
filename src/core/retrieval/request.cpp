#include "retrieval/request.h"

#include "app/settings.h"
#include "app/texthelpers.h"
#include "model/kestitem.h"

namespace {

// The path from its host part on, a missing "http://" or "http:" understood.
QString HostPartOnward(const QString& Path) {
  if (Path.left(7).compare(QLatin1String("HTTP://"), Qt::CaseInsensitive) == 0) return Path.mid(7);
  if (Path.startsWith(QLatin1String("//"))) return Path.mid(2);
  return Path;
}

QString HostAndPort(const QString& Path) {
  const QString onward = HostPartOnward(Path);
  return onward.left(onward.indexOf(QLatin1Char('/')));
}

}  // namespace

QString ExtractHost(const TmyOutlineItem* Item) {
  const QString hostAndPort = HostAndPort(Item->Path);
  return hostAndPort.left(hostAndPort.indexOf(QLatin1Char(':')));
}

quint16 ExtractPort(const TmyOutlineItem* Item) {
  const QString hostAndPort = HostAndPort(Item->Path);
  const qsizetype colon = hostAndPort.indexOf(QLatin1Char(':'));
  if (colon < 0) return 80;
  bool ok = false;
  const qlonglong number = hostAndPort.mid(colon + 1).toLongLong(&ok);
  return ok ? static_cast<quint16>(number & 0xFFFF) : 80;
}

QString ExtractURLPath(const TmyOutlineItem* Item) {
  if (!Settings.hostHTTP.isEmpty()) return Item->Path;
  const QString onward = HostPartOnward(Item->Path);
  const qsizetype slash = onward.indexOf(QLatin1Char('/'));
  return slash < 0 ? QStringLiteral("/") : onward.mid(slash);
}

bool IsNumericAddress(const QString& Host) {
  if (Host.isEmpty() || !Host.front().isDigit()) return false;
  for (const QChar c : Host)
    if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.')) return false;
  return true;
}

QByteArray HTTPRequest(const TmyOutlineItem* Item, const QString& RequestPath) {
  // Sent whole even when a long path with credentials would not fit a short string.
  QByteArray request =
      "GET " + RequestPath.toUtf8() + " HTTP/1.0\r\nUser-Agent: Pagemole/" + ProgramVersionTag.toLatin1();
  if (Item->Access)
    request += "\r\nAuthorization: Basic " +
               Base64Encode((Item->Access->UserName + QLatin1Char(':') + Item->Access->Password).toUtf8());
  return request + "\r\n\r\n";
}
