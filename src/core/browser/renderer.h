#pragma once
// Pages built by scripts, rendered by one headless browser of the program's own: started at the first
// render, up to Render/Tabs renders at once in tabs of its own, stopped after Render/IdleSeconds without
// work and with the renderer. A browser that stops ends every render running in it; the next render
// starts a new one.
//
// Pages behind a log-in: the log-in window is the same browser shown on the same profile, which takes
// the headless one's place while it is open (renders wait meanwhile, never a second browser on the
// profile). Its cookies are kept in the jar and handed to every headless start before its first page.
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "browser/renderbrowser.h"
#include "browser/renderjar.h"
#include "browser/renderresult.h"

// The status caption once the log-in window is open, once it has closed, and once the log-ins are
// forgotten.
inline const QString LogInCaption = QStringLiteral("Pages rendered later see what that window logs into.");
inline const QString ForgottenCaption = QStringLiteral("Pages are rendered without the log-ins now.");
inline const QString LogInKeptCaption = QStringLiteral("Log-ins kept for the pages rendered from now on.");

class TBrowserPipe;
class TDevToolsSession;
class TLogInWindow;
class TRenderTab;

class TRenderer : public QObject {
  Q_OBJECT
 public:
  using TDone = std::function<void(const TRenderResult&)>;

  explicit TRenderer(QObject* Parent = nullptr);
  // Ends the renders without their Done and the browser with every process it started, and waits for it.
  ~TRenderer() override;

  // Starts a render and returns its number; 0, starting nothing, when every tab is taken. Done comes
  // once, from the event loop, never from within Render, and never for a render that was stopped.
  quint64 Render(const TRenderRequest& Request, TDone Done);
  bool HasRoom() const;
  // Ends the render without its Done and closes its tab at once.
  void Stop(quint64 Number);
  bool BrowserRunning() const;
  qint64 BrowserProcessId() const;

  // Ends the headless browser, whose renders end as when it stops, and opens the log-in window at
  // Address (empty: a blank page); one already open comes to the front. False, with the user told why,
  // when the address cannot go to a browser or the browser cannot be started.
  bool LogIn(const QString& Address, TRenderWindow Window = TRenderWindow::Visible);
  // The open log-in window; none when it is closed.
  TLogInWindow* LogInWindow() const { return Window.get(); }
  // The kept cookies go from memory, from their file and from the profile; the log-in window closes and
  // the headless browser ends (its renders end as when it stops).
  void ForgetLogIns();

 signals:
  // A message came from the browser: the renders are alive, however slow.
  void Progress();
  // The log-in window, which showed a page, has closed, and what it logged into is kept.
  void LogInClosed();

 private:
  struct TRunning {
    TRenderTab* Tab = nullptr;  // none when the render failed before it had one
    TDone Done;
  };
  bool StartBrowser(TRenderResult* Failure);
  void BrowserStopped(const QString& Reason);
  void BrowserEvent(const QString& Method, const QJsonObject& Params);
  void Deliver(quint64 Number, const TRenderResult& Result);
  void Release(TRenderTab* Tab);
  void CheckIdle();
  void HandCookiesOver();
  void LogInEnded(const QString& Reason);
  void KeepCookies(const QJsonArray& Cookies);
  void RemoveProfileCookies();

  std::unique_ptr<TBrowserPipe> Pipe;
  std::unique_ptr<TDevToolsSession> Session;
  std::map<quint64, TRunning> Running;
  quint64 LastNumber = 0;
  QTimer IdleCheck;
  uint32_t LastWork = 0;  // the clock's tick count when the last render ended
  TCookieJar Jar;
  std::unique_ptr<TLogInWindow> Window;
  // Tabs made while the new browser still takes the jar's cookies start once it has.
  bool CookiesPending = false;
  bool CookiesRefusalTold = false;
  std::vector<QPointer<TRenderTab>> Unstarted;
};
