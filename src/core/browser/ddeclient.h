#pragma once
// A DDE-like conversation with the web browser, for a platform without DDE. It keeps DDE's shape (a
// service and a topic, connect, one request transaction with a time-out, disconnect) and carries the
// exchange over whatever the running browser offers: its DevTools endpoint on 127.0.0.1 when one proves
// to be the browser, otherwise a start of BrowserPath with the address as its one address argument.
#include <QByteArray>
#include <QString>
#include <optional>

inline const QString BrowserService = QStringLiteral("Netscape");
inline const QString OpenUrlTopic = QStringLiteral("WWW_OpenURL");
inline const QString WindowInfoTopic = QStringLiteral("WWW_GetWindowInfo");
inline const QString AnyWindow = QStringLiteral("0xFFFFFFFF");
inline constexpr int RequestTimeoutMs = 1000;

enum class TTransport { None, Endpoint, ProgramStart };

class TDdeClient {
 public:
  // Manual connect mode: naming the service and the topic connects nothing. False for a service or
  // topic the browser does not serve.
  bool SetLink(const QString& Service, const QString& Topic);
  // The endpoint when one proves to be the browser; else, unless a browser the program has just started is
  // still on its way (it fails the connection, and the next try finds its endpoint), a start of BrowserPath
  // when that is an executable file.
  bool OpenLink(bool BrowserJustStarted);
  // The reply, none when none came within the time-out. The window keeps working meanwhile.
  std::optional<QByteArray> RequestData(const QString& Item, int TimeoutMs = RequestTimeoutMs);
  void CloseLink();

  const QString& Service() const { return FService; }
  const QString& Topic() const { return FTopic; }
  TTransport Transport() const { return FTransport; }
  // What kept the browser's endpoint from being found by the last OpenLink; empty when nothing did.
  const QString& Problem() const { return FProblem; }

 private:
  QString FService;
  QString FTopic;
  TTransport FTransport = TTransport::None;
  qint32 FPort = 0;
  QString FProblem;
};

// The item component: its item name holds the request text while an exchange runs, so it doubles as
// the busy marker.
struct TDdeClientItem {
  QString DdeItem;
  bool Busy() const { return !DdeItem.isEmpty(); }
};

// Only an absolute http, https or file address may go to a browser: anything else on its command line
// or in a new tab could be an option or a script.
bool IsBrowserAddress(const QString& Address);
// The "WWW_OpenURL" request text: the path, an empty argument, the window and "1", cut at 255.
QString OpenUrlRequest(const QString& Path);
// The address in a "WWW_OpenURL" request text: the text without the tail OpenUrlRequest adds, or
// without what the cut at 255 left of that tail.
QString AddressOfRequest(const QString& Request);
