#include "browser/renderedcopy.h"

#include <QList>

namespace {

const QByteArray ContentType = QByteArrayLiteral("Content-Type: text/html; charset=UTF-8");

// Every view reads a header only up to its first zero byte, which no server may send.
QList<QByteArray> Cleaned(QList<QByteArray> Lines) {
  for (QByteArray& line : Lines) line.replace('\0', ' ');
  return Lines;
}

// The status line and the header lines, without their line ends; a folded line stays with its header.
QList<QByteArray> ReceivedLines(const TMainResponse& Main) {
  QList<QByteArray> lines;
  if (!Main.HeadersText.isEmpty()) {
    for (QByteArray line : Main.HeadersText.split('\n')) {
      if (line.endsWith('\r')) line.chop(1);
      if (line.isEmpty()) {
        if (lines.isEmpty()) continue;
        break;
      }
      if ((line.startsWith(' ') || line.startsWith('\t')) && lines.size() > 1)
        lines.last() += "\r\n" + line;
      else
        lines << line;
    }
  }
  if (!lines.isEmpty()) return Cleaned(lines);
  lines << ("HTTP/1.1 " + QByteArray::number(Main.Status) + ' ' + Main.StatusText).trimmed();
  for (auto header = Main.Headers.constBegin(); header != Main.Headers.constEnd(); ++header) {
    const QByteArray name = header.key().toUtf8();
    // No name on the wire holds a line end; one that does would end the header early.
    if (name.contains('\r') || name.contains('\n')) continue;
    for (const QByteArray& value : header.value().toString().toUtf8().split('\n'))
      lines << name + ": " + QByteArray(value).replace('\r', ' ');
  }
  return Cleaned(lines);
}

QByteArray HeaderName(const QByteArray& Line) {
  const qsizetype colon = Line.indexOf(':');
  return (colon < 0 ? Line : Line.left(colon)).trimmed().toLower();
}

}  // namespace

TMainResponse MainResponseOf(const QJsonObject& Response, const QByteArray& HeadersText) {
  TMainResponse main;
  main.HeadersText = HeadersText;
  // A page that came without a response of its own, as a file does, counts as found.
  if (Response.isEmpty()) return main;
  main.Status = Response.value(QLatin1String("status")).toInt(200);
  main.StatusText = Response.value(QLatin1String("statusText")).toString().toUtf8();
  main.Headers = Response.value(QLatin1String("headers")).toObject();
  return main;
}

QByteArray RenderedCopy(const TMainResponse& Main, const QByteArray& Html, double Seconds, bool Settled) {
  const QByteArray contentLength = "Content-Length: " + QByteArray::number(Html.size());
  const QList<QByteArray> received = ReceivedLines(Main);
  QByteArray copy = received.first() + "\r\n";
  bool typePlaced = false, lengthPlaced = false;
  for (qsizetype i = 1; i < received.size(); ++i) {
    const QByteArray name = HeaderName(received[i]);
    if (name == "content-encoding" || name == "transfer-encoding") continue;
    if (name == "content-type" || name == "content-length") {
      bool& placed = name == "content-type" ? typePlaced : lengthPlaced;
      if (!placed) copy += (name == "content-type" ? ContentType : contentLength) + "\r\n";
      placed = true;
      continue;
    }
    copy += received[i] + "\r\n";
  }
  if (!typePlaced) copy += ContentType + "\r\n";
  if (!lengthPlaced) copy += contentLength + "\r\n";
  copy += "X-Pagemole-Rendered: " + QByteArray::number(Seconds, 'f', 2);
  if (!Settled) copy += "; not settled";
  return copy + "\r\n\r\n" + Html;
}
