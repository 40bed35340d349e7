#pragma once
// The two exchanges with a browser's DevTools endpoint on 127.0.0.1, and the pure steps that turn the
// endpoint's answers into the replies of the DDE topics. Only 127.0.0.1 is ever asked, redirects are not
// followed, and nothing the endpoint sends is run.
#include <QByteArray>
#include <QString>
#include <optional>

// True when something accepts a connection on the port within the time given.
bool EndpointAnswers(qint32 Port, int TimeoutMs);

// What an endpoint's /json/version says of it: the browser's name and the path of its websocket.
struct TEndpointVersion {
  QString Browser;
  QString SocketPath;
  // A DevTools endpoint names its browser and a browser websocket.
  bool IsDevTools() const { return !Browser.isEmpty() && SocketPath.startsWith("/devtools/browser/"); }
};
// The endpoint's own account of itself; empty fields when it answered anything else, or nothing.
TEndpointVersion EndpointVersion(qint32 Port, int TimeoutMs);
// The fields of a /json/version answer.
TEndpointVersion VersionOf(const QByteArray& Body);
// Opens a new tab at the address; the tab's id, or "0x0" when the endpoint refused or answered garbage.
// None when no answer came within the time-out.
std::optional<QByteArray> EndpointOpenUrl(qint32 Port, const QString& Address, int TimeoutMs);
// The quoted address and title of the most recently active page; none without an answer or a page.
std::optional<QByteArray> EndpointWindowInfo(qint32 Port, int TimeoutMs);

// The reply of "WWW_OpenURL" to the body of a /json/new answer.
QByteArray OpenUrlReply(const QByteArray& Body);
// The reply of "WWW_GetWindowInfo" to the body of a /json/list answer: the first "page" target, as
// "address","title" with the title's HTML entities decoded. None when the list holds no page.
std::optional<QByteArray> WindowInfoReply(const QByteArray& Body);
// The endpoint escapes titles for HTML; the outline wants the text as the page shows it.
QString DecodeHtmlEntities(const QString& Text);
