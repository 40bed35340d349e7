/*
 * Asks a browser's HTTP endpoint on this machine for its version, a new tab or its open pages, and
 * turns the JSON answers into reply bytes. The HTTP calls go through Exchange, which makes a
 * network manager for one request and waits in a nested event loop, so other slots, even the
 * caller's own, can run before it returns. The steps after it work on the body alone, share no
 * state between calls and see JSON that does not parse as empty. EndpointAnswers only opens a TCP
 * connection and sends nothing.
 */
#include "browser/devtools.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// A tab list of a few hundred tabs fits many times over; a hostile endpoint cannot fill the memory.
constexpr qint64 MostAnswerBytes = 4 * 1024 * 1024;

struct TAnswer {
  int Status = 0;
  QByteArray Body;
};

// Runs the event loop until the reply finishes or the time runs out, so the window keeps working while
// the endpoint thinks; none on a time-out, a lost connection or an oversized answer.
std::optional<TAnswer> Exchange(qint32 Port, const QByteArray& Verb, const QByteArray& PathAndQuery,
                                int TimeoutMs) {
  const QUrl url =
      QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(Port) + PathAndQuery, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  QNetworkReply* reply = manager.sendCustomRequest(request, Verb);
  QEventLoop loop;
  bool tooBig = false;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 Received, qint64) {
    // A body of exactly MostAnswerBytes still passes; one byte more ends the wait, and the flag
    // keeps the part already received from being taken for an answer.
    if (Received <= MostAnswerBytes) return;
    tooBig = true;
    loop.quit();
  });
  QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  std::optional<TAnswer> answer;
  if (reply->isFinished() && !tooBig && reply->error() != QNetworkReply::TimeoutError) {
    // A reply can finish without any HTTP status, as when the connection is refused; that counts
    // as no answer, while a 404 is an answer and is left to the caller to judge.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) answer = TAnswer{status.toInt(), reply->readAll()};
  }
  reply->abort();
  delete reply;
  return answer;
}

// The endpoint lists the most recently active target first; "browser_ui" and worker targets are no pages.
std::optional<QJsonObject> FirstPage(const QJsonArray& Targets) {
  for (const QJsonValue& target : Targets)
    if (target.toObject().value("type").toString() == QLatin1String("page")) return target.toObject();
  return std::nullopt;
}

QByteArray Quoted(const QString& Text) {
  return '"' + Text.toUtf8() + '"';
}

}  // namespace

bool EndpointAnswers(qint32 Port, int TimeoutMs) {
  QTcpSocket socket;
  socket.setProxy(QNetworkProxy::NoProxy);
  QEventLoop loop;
  QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(Port));
  // A connection that fails at once has already emitted its signal, and a quit before exec is
  // lost; entering the loop then would wait out the whole TimeoutMs.
  if (socket.state() != QAbstractSocket::UnconnectedState) loop.exec();
  const bool answered = socket.state() == QAbstractSocket::ConnectedState;
  socket.abort();
  return answered;
}

TEndpointVersion EndpointVersion(qint32 Port, int TimeoutMs) {
  const std::optional<TAnswer> answer = Exchange(Port, "GET", "/json/version", TimeoutMs);
  if (!answer || answer->Status != 200) return {};
  return VersionOf(answer->Body);
}

TEndpointVersion VersionOf(const QByteArray& Body) {
  const QJsonObject version = QJsonDocument::fromJson(Body).object();
  return {version.value("Browser").toString(),
          QUrl(version.value("webSocketDebuggerUrl").toString(), QUrl::StrictMode).path()};
}

std::optional<QByteArray> EndpointOpenUrl(qint32 Port, const QString& Address, int TimeoutMs) {
  // Encoded in full: an "&" or "#" left as it stands would cut the address short.
  const std::optional<TAnswer> answer =
      Exchange(Port, "PUT", "/json/new?" + QUrl::toPercentEncoding(Address), TimeoutMs);
  if (!answer) return std::nullopt;
  return answer->Status == 200 ? OpenUrlReply(answer->Body) : QByteArray("0x0");
}

std::optional<QByteArray> EndpointWindowInfo(qint32 Port, int TimeoutMs) {
  const std::optional<TAnswer> answer = Exchange(Port, "GET", "/json/list", TimeoutMs);
  if (!answer || answer->Status != 200) return std::nullopt;
  return WindowInfoReply(answer->Body);
}

QByteArray OpenUrlReply(const QByteArray& Body) {
  const QString id = QJsonDocument::fromJson(Body).object().value("id").toString();
  return id.isEmpty() ? QByteArray("0x0") : id.toUtf8();
}

std::optional<QByteArray> WindowInfoReply(const QByteArray& Body) {
  const std::optional<QJsonObject> page = FirstPage(QJsonDocument::fromJson(Body).array());
  if (!page) return std::nullopt;
  return Quoted(page->value("url").toString()) + ',' +
         Quoted(DecodeHtmlEntities(page->value("title").toString()));
}

QString DecodeHtmlEntities(const QString& Text) {
  static const std::pair<QLatin1String, QChar> Named[] = {
      {QLatin1String("amp"), u'&'},  {QLatin1String("lt"), u'<'},    {QLatin1String("gt"), u'>'},
      {QLatin1String("quot"), u'"'}, {QLatin1String("apos"), u'\''}, {QLatin1String("nbsp"), QChar(0xA0)},
  };
  QString out;
  out.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const qsizetype end = Text[i] == u'&' ? Text.indexOf(u';', i + 1) : -1;
    // Without a semicolon near enough the ampersand is plain text. The longest numeric form,
    // "&#x10FFFF;", has its semicolon 9 places on, so the limit of 10 lets it through.
    if (end < 0 || end - i > 10) {
      out += Text[i];
      continue;
    }
    const QStringView name = QStringView(Text).mid(i + 1, end - i - 1);
    std::optional<char32_t> decoded;
    if (name.startsWith(u'#')) {
      bool ok = false;
      const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
      const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
      // Zero, surrogates and values past the last Unicode code point stay undecoded, as does a
      // number that does not parse, such as the empty one in "&#;".
      if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) decoded = code;
    } else {
      for (const auto& [entity, c] : Named)
        if (name == entity) decoded = c.unicode();
    }
    if (!decoded) {
      // Only the ampersand is copied and the scan goes on right behind it, so in "&&amp;" the
      // second one is still decoded and the result is "&&".
      out += Text[i];
      continue;
    }
    out += QString::fromUcs4(&*decoded, 1);
    // Continues behind the semicolon, so decoded text is not decoded again: "&amp;lt;" becomes
    // "&lt;" and not "<".
    i = end;
  }
  return out;
}
