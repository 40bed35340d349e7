/*
 * Picks the status code, reason and single header values out of the raw bytes of a response,
 * tolerating bare line feeds as well as CRLF.
 */
#include "app/httpstatus.h"

#include <algorithm>

namespace {

// The earlier blank line wins, so one of the other kind inside the body is not mistaken for the
// end. Without one, the whole response counts as header.
qsizetype HeaderEnd(const QByteArray& Response) {
  const qsizetype crlf = Response.indexOf("\r\n\r\n");
  const qsizetype lf = Response.indexOf("\n\n");
  if (crlf < 0) return lf < 0 ? Response.size() : lf;
  return lf < 0 ? crlf : std::min(crlf, lf);
}

}  // namespace

QString TStatusLine::Text() const {
  QString text = QStringLiteral("HTTP ") + QString::number(Code);
  if (!Reason.isEmpty()) text += QLatin1Char(' ') + QString::fromLatin1(Reason);
  return text;
}

TStatusLine ParseStatusLine(const QByteArray& Response) {
  TStatusLine status;
  if (!Response.startsWith("HTTP/")) return status;
  qsizetype end = Response.indexOf('\n');
  if (end < 0) end = Response.size();
  const QByteArray line = Response.left(end).trimmed();
  const qsizetype blank = line.indexOf(' ');
  if (blank < 0) return status;
  const QByteArray rest = line.mid(blank + 1);
  const QByteArray digits = rest.left(3);
  if (digits.size() != 3 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return status;
  // The code must end after three digits: "HTTP/1.1 2000" leaves Code at 0.
  if (rest.size() > 3 && rest[3] != ' ') return status;
  status.Code = digits.toInt();
  status.Reason = rest.mid(4).trimmed().left(100);
  return status;
}

QByteArray HeaderValue(const QByteArray& Response, const QByteArray& Name) {
  const QByteArray header = Response.left(HeaderEnd(Response));
  // Starting at the first line feed skips the status line.
  qsizetype start = header.indexOf('\n');
  while (start >= 0 && start < header.size()) {
    qsizetype end = header.indexOf('\n', start + 1);
    if (end < 0) end = header.size();
    const QByteArray line = header.mid(start + 1, end - start - 1);
    const qsizetype colon = line.indexOf(':');
    // A line without a colon, or with nothing before it, is passed over.
    if (colon > 0 && line.left(colon).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
      return line.mid(colon + 1).trimmed();
    start = end;
  }
  return {};
}

bool IsUnhappyCopy(const QByteArray& Copy) {
  if (Copy.isEmpty()) return false;
  const TStatusLine status = ParseStatusLine(Copy);
  // Code 0 needs its own test, since Success() is false for it too and a copy without a status
  // line is not unhappy.
  return status.Code != 0 && !status.Success();
}
