#pragma once
// What the program reads from a response it has received: the status line and a few header lines.
// Everything else of a response stays bytes to be stored and compared.
#include <QByteArray>
#include <QString>

struct TStatusLine {
  int Code = 0;  // 0 when the response does not begin with an HTTP status line
  QByteArray Reason;
  bool Success() const { return Code >= 200 && Code <= 299; }
  // "HTTP 404 Not Found"
  QString Text() const;
};

TStatusLine ParseStatusLine(const QByteArray& Response);
// The value of the first header line of that name (compared ignoring case), blanks trimmed; empty when
// there is none. Only the header is looked at, never the body.
QByteArray HeaderValue(const QByteArray& Response, const QByteArray& Name);
// A stored copy whose status is not 2xx: the page watched is an error page or the like.
bool IsUnhappyCopy(const QByteArray& Copy);
