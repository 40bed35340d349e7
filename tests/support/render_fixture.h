#pragma once
// What the renderer's tests share: a small web server on 127.0.0.1 that logs every request and can hold
// answers back, stand-ins for a browser that misbehave on the pipe, and looks at the processes of a
// browser in /proc.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include "browser/devtoolssession.h"
#include "browser/renderer.h"

class TTestHome;

// Pages whose text their scripts make: written once the page has loaded; fetched from /price.json;
// written, then waiting for ever on a request that is never answered (/hang).
extern const QByteArray WrittenPage;
extern const QByteArray PricePage;
extern const QByteArray UnsettledPage;

class TPageServer : public QObject {
  Q_OBJECT
 public:
  TPageServer();
  QString Url(const QByteArray& Path) const;
  // Served at Path (the query is not looked at) with Connection: close.
  void Page(const QByteArray& Path, const QByteArray& Body, const QByteArray& Type = "text/html",
            const QByteArray& Headers = {});
  bool WasRequested(const QByteArray& Path) const;

  QList<QByteArray> Requested;  // every request's path, in order
  QList<QByteArray> Hung;       // requests whose path starts so are never answered
  int OpenHung = 0;             // their connections not yet closed by the browser
  // Requests whose path starts with Together wait until TogetherCount of them wait, then all are answered.
  QByteArray Together;
  int TogetherCount = 0;
  int MostTogether = 0;

 private:
  struct TPage {
    QByteArray Body, Type, Headers;
  };
  void Serve(QTcpSocket* Client, const QByteArray& Path);
  void Answer(QTcpSocket* Client, const QByteArray& Path);

  QTcpServer Server;
  QHash<QByteArray, TPage> Pages;
  QList<std::pair<QTcpSocket*, QByteArray>> Waiting;
};

// Writes at Path, whose name says chromium, a python program that takes the pipe as the browser does and
// then runs Behaviour (python, with os and sys imported; fd 3 holds the commands, fd 4 takes messages).
void WriteStandInBrowser(const QString& Path, const QByteArray& Behaviour);

// Renders and runs the event loop until the render is done or LimitMs passed; none then.
std::optional<TRenderResult> RenderAndWait(TRenderer& Renderer, const TRenderRequest& Request,
                                           int LimitMs = 30000);
QByteArray BodyOf(const QByteArray& Response);
// Sends a command over a browser's session and runs the event loop until it is answered.
TDevToolsReply AskAndWait(TDevToolsSession& Session, const QString& Method, const QJsonObject& Params,
                          const QString& SessionId = {});
// Closes every page of the renderer's log-in window, as the user closing it does, and waits until the
// renderer has taken the window's end.
bool CloseLogInWindow(TRenderer& Renderer);
// Why a first render says that no browser can run here at all, which alone skips a test; empty when one
// can, whatever became of the render.
QString BrowserUnavailable(const std::optional<TRenderResult>& First);

// The processes of a process group that still run (zombies do not).
QList<qint64> LiveProcessesOfGroup(qint64 Group);
// The inodes of the TCP sockets on the machine that listen, and of the sockets a process holds.
QSet<QByteArray> ListeningSocketInodes();
QSet<QByteArray> SocketInodesOf(qint64 Pid);
// This process's peak memory since the last reset, in kB.
void ResetPeakMemory();
qint64 PeakMemoryKb();

class TPageServer;

// A suite whose tests share one home, one page server and one renderer, and so one browser, as the
// program has one. Pages serves the suite's own pages before the first render, which tells whether a
// browser can run here at all; where none can, each test says "skipped".
class TSharedBrowserTest : public testing::Test {
 protected:
  static void StartSharedBrowser(const std::function<void(TPageServer&)>& Pages);
  static void StopSharedBrowser();
  void SetUp() override;

  static inline TTestHome* Home = nullptr;
  static inline TPageServer* Site = nullptr;
  static inline TRenderer* Shared = nullptr;
  static inline QString Unavailable;
};
