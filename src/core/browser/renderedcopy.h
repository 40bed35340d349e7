#pragma once
// The stored copy of a rendered page: an HTTP response, so that every view, the comparison and the kept
// copies treat it as any other. The main document's status line and headers as the browser received
// them, the document the scripts built as the body. Pure.
#include <QByteArray>
#include <QJsonObject>

// The main document's response as the browser reported it.
struct TMainResponse {
  // Network.responseReceivedExtraInfo's headersText: the status line and header lines as they came over
  // the wire. Empty where there is none, as over HTTP/2; then the fields below make them.
  QByteArray HeadersText;
  int Status = 200;
  QByteArray StatusText = "OK";
  QJsonObject Headers;  // Network.Response's headers: a repeated header's values joined by newlines
};

// The fields of a Network.Response object, with the headersText of its extra info.
TMainResponse MainResponseOf(const QJsonObject& Response, const QByteArray& HeadersText);

// Content-Type and Content-Length describe the body in place of the server's, Content-Encoding and
// Transfer-Encoding go (the body is neither), and "X-Pagemole-Rendered" tells the seconds the page took
// to settle, or that it had not settled when the time ran out.
QByteArray RenderedCopy(const TMainResponse& Main, const QByteArray& Html, double Seconds, bool Settled);
