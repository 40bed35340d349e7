#include "browser/renderer.h"

#include <QFile>
#include <QFileInfo>

#include "app/clock.h"
#include "app/messages.h"
#include "app/settings.h"
#include "browser/browserpipe.h"
#include "browser/ddeclient.h"
#include "browser/devtoolssession.h"
#include "browser/launchbrowser.h"
#include "browser/loginwindow.h"
#include "browser/rendertab.h"

namespace {

constexpr int IdleCheckMs = 1000;

// The document comes as a JSON string, where the browser writes "<" and every non-ASCII letter as an
// escape of six bytes; a reply past this is skipped unread and the page counts as too large.
qsizetype MostMessageBytes(qint64 MostPageBytes) {
  return qsizetype(4 * MostPageBytes + 1000000);
}

// Told from the event loop: the renderer may be in the middle of a render's start or of a message.
void Tell(QObject* Context, const QString& Text) {
  QTimer::singleShot(0, Context, [Text] { ReportMessage(Text); });
}

}  // namespace

TRenderer::TRenderer(QObject* Parent) : QObject(Parent) {
  connect(&IdleCheck, &QTimer::timeout, this, &TRenderer::CheckIdle);
}

TRenderer::~TRenderer() {
  Window.reset();
  for (auto& [number, running] : Running) delete running.Tab;
  Running.clear();
  Session.reset();
  Pipe.reset();
}

bool TRenderer::HasRoom() const {
  return !Window && qint64(Running.size()) < Settings.RenderTabs;
}

bool TRenderer::BrowserRunning() const {
  return Pipe && Pipe->Running();
}

qint64 TRenderer::BrowserProcessId() const {
  return BrowserRunning() ? Pipe->ProcessId() : 0;
}

quint64 TRenderer::Render(const TRenderRequest& Request, TDone Done) {
  if (!HasRoom()) return 0;
  const quint64 number = ++LastNumber;
  LastWork = Clock().TickCount();
  TRenderResult failure;
  failure.WaitSeconds = Settings.RenderWaitSeconds;
  if (!BrowserRunning() && !StartBrowser(&failure)) {
    Running[number] = TRunning{nullptr, std::move(Done)};
    QTimer::singleShot(0, this, [this, number, failure] { Deliver(number, failure); });
    return number;
  }
  const TRenderTab::TOptions options{Settings.RenderWaitSeconds, Settings.RenderLoadImages,
                                     Settings.MaxPageSize};
  auto* tab = new TRenderTab(*Session, Request, options, this);
  Running[number] = TRunning{tab, std::move(Done)};
  connect(tab, &TRenderTab::Finished, this,
          [this, number](const TRenderResult& Result) { Deliver(number, Result); });
  // Stopped from the event loop: the tab is in the middle of its own work.
  connect(tab, &TRenderTab::BrowserUnusable, this, [this](const QString& Reason) {
    QTimer::singleShot(0, Pipe.get(), [pipe = Pipe.get(), Reason] { pipe->Stop(Reason); });
  });
  if (CookiesPending)
    Unstarted.push_back(tab);
  else
    tab->Start();
  return number;
}

void TRenderer::Stop(quint64 Number) {
  const auto found = Running.find(Number);
  if (found == Running.end()) return;
  TRenderTab* tab = found->second.Tab;
  Running.erase(found);
  // Its destructor closes the tab in the browser.
  delete tab;
  LastWork = Clock().TickCount();
}

bool TRenderer::StartBrowser(TRenderResult* Failure) {
  const QString program = RenderBrowserProgram();
  const QFileInfo info(program);
  if (!info.isFile() || !info.isExecutable()) {
    Failure->Outcome = TRenderOutcome::NoBrowser;
    Failure->Reason = program;
    return false;
  }
  Failure->Outcome = TRenderOutcome::BrowserStopped;
  const QString profile = RenderProfileFolder();
  if (!MakePrivateFolder(profile)) {
    Failure->Reason = QStringLiteral("its profile folder %1 could not be made").arg(profile);
    return false;
  }
  Pipe = std::make_unique<TBrowserPipe>(MostMessageBytes(Settings.MaxPageSize));
  if (!Pipe->Start(program, RenderBrowserArguments(profile), &Failure->Reason)) {
    Pipe.reset();
    return false;
  }
  Session = std::make_unique<TDevToolsSession>(*Pipe);
  connect(Pipe.get(), &TBrowserPipe::MessageArrived, this, &TRenderer::Progress);
  connect(Pipe.get(), &TBrowserPipe::Stopped, this, &TRenderer::BrowserStopped);
  Session->Listen({}, this,
                  [this](const QString& Method, const QJsonObject& Params) { BrowserEvent(Method, Params); });
  // A tab made meanwhile could otherwise navigate before the browser has the kept cookies.
  CookiesPending = !Jar.Cookies().isEmpty();
  if (const std::optional<QString> refusal = Jar.TakeRefusal()) Tell(this, *refusal);
  // A browser that never answers would hold the renders for ever.
  QTimer::singleShot(Settings.RenderWaitSeconds * 1000, Session.get(), [this] {
    if (CookiesPending) Pipe->Stop(QStringLiteral("it did not take the log-ins for rendering"));
  });
  // Tells of tabs whose renderer process dies.
  Session->Send("Target.setDiscoverTargets", {{"discover", true}}, {}, this,
                [this](const TDevToolsReply& Reply) {
                  if (!Reply.Ok())
                    Pipe->Stop("it refused Target.setDiscoverTargets: " + Reply.Error);
                  else if (CookiesPending)
                    HandCookiesOver();
                });
  IdleCheck.start(IdleCheckMs);
  return true;
}

void TRenderer::HandCookiesOver() {
  // Only now that the browser answers: thousands of cookies set while it still starts up cost its
  // network service seconds at the first page.
  Session->Send(
      "Storage.setCookies", {{"cookies", Jar.Cookies()}}, {}, this, [this](const TDevToolsReply& Reply) {
        if (!Reply.Ok() && !CookiesRefusalTold) {
          CookiesRefusalTold = true;
          Tell(this,
               "The browser that renders pages refused the log-ins kept for rendering: " + Reply.Error + ".");
        }
        CookiesPending = false;
        for (const QPointer<TRenderTab>& tab : std::exchange(Unstarted, {}))
          if (tab) tab->Start();
      });
}

bool TRenderer::LogIn(const QString& Address, TRenderWindow Show) {
  if (Window) {
    Window->Raise();
    return true;
  }
  if (!Address.isEmpty() && !IsBrowserAddress(Address)) {
    ReportMessage(QStringLiteral("This address cannot be sent to a browser."));
    return false;
  }
  const QString program = RenderBrowserProgram();
  const QString profile = RenderProfileFolder();
  if (!CanStartProgram(program)) {
    ReportMessage("No browser was found to log in with: " + program + ".");
    return false;
  }
  if (!MakePrivateFolder(profile)) {
    ReportMessage("The browser profile folder " + profile + " could not be made.");
    return false;
  }
  // There first, so that a render its stop lets the scheduler start finds no room.
  Window = std::make_unique<TLogInWindow>();
  // One browser on the profile at a time: the headless one ends, and with it its renders.
  if (BrowserRunning()) Pipe->Stop(QStringLiteral("it made way for the log-in window"));
  QString reason;
  if (!Window->Start(program, profile, Address.isEmpty() ? QStringLiteral("about:blank") : Address, Show,
                     &reason)) {
    Window.reset();
    ReportMessage("The browser to log in with could not be started: " + reason + ".");
    return false;
  }
  connect(Window.get(), &TLogInWindow::CookiesRead, this, &TRenderer::KeepCookies);
  connect(Window.get(), &TLogInWindow::Closed, this, &TRenderer::LogInEnded);
  return true;
}

void TRenderer::KeepCookies(const QJsonArray& Cookies) {
  if (const std::optional<QString> failure = Jar.Keep(Cookies))
    Tell(this,
         "The log-ins for rendering could not be kept in " + TCookieJar::FileName() + ": " + *failure + ".");
}

void TRenderer::LogInEnded(const QString& Reason) {
  // Its signal is being delivered.
  TLogInWindow* window = Window.release();
  window->deleteLater();
  if (window->ShowedAPage())
    emit LogInClosed();
  else
    Tell(this, "The browser to log in with stopped: " + Reason + ".");
}

void TRenderer::ForgetLogIns() {
  Window.reset();
  Jar.Forget();
  // A running browser told to clear its cookies may be killed before it has written that down, and
  // would find them again at its next start: it ends, and its profile's cookie files go.
  if (BrowserRunning()) Pipe->Stop(QStringLiteral("its log-ins were forgotten"));
  RemoveProfileCookies();
}

void TRenderer::RemoveProfileCookies() {
  // Where chromium keeps the cookies that outlive it; no browser runs on the profile now.
  for (const char* name : {"Default/Cookies", "Default/Cookies-journal", "Default/Network/Cookies",
                           "Default/Network/Cookies-journal"})
    QFile::remove(RenderProfileFolder() + "/" + name);
}

void TRenderer::BrowserEvent(const QString& Method, const QJsonObject& Params) {
  const bool crashed = Method == "Target.targetCrashed";
  if (!crashed && Method != "Target.detachedFromTarget") return;
  const QString target = Params.value("targetId").toString();
  const QString session = Params.value("sessionId").toString();
  for (auto& [number, running] : Running) {
    // A tab still being made has neither yet: the news is of another one.
    const bool itsTarget = !target.isEmpty() && running.Tab && running.Tab->TargetId() == target;
    const bool itsSession = !session.isEmpty() && running.Tab && running.Tab->SessionId() == session;
    if (!itsTarget && !itsSession) continue;
    running.Tab->Lost(crashed ? QStringLiteral("the page crashed its renderer process")
                              : QStringLiteral("the page's tab was closed"));
    return;
  }
}

void TRenderer::BrowserStopped(const QString& Reason) {
  // The old browser's objects go once their signal has returned; a render started by one of the Done
  // calls below gets a new browser.
  IdleCheck.stop();
  CookiesPending = false;
  Unstarted.clear();
  Session.release()->deleteLater();
  Pipe.release()->deleteLater();
  TRenderResult stopped;
  stopped.Outcome = TRenderOutcome::BrowserStopped;
  stopped.Reason = Reason;
  stopped.WaitSeconds = Settings.RenderWaitSeconds;
  std::vector<quint64> numbers;
  for (const auto& [number, running] : Running)
    if (running.Tab) numbers.push_back(number);
  for (const quint64 number : numbers) Deliver(number, stopped);
}

void TRenderer::Deliver(quint64 Number, const TRenderResult& Result) {
  const auto found = Running.find(Number);
  if (found == Running.end()) return;
  TRunning running = std::move(found->second);
  Running.erase(found);
  Release(running.Tab);
  LastWork = Clock().TickCount();
  running.Done(Result);
}

void TRenderer::Release(TRenderTab* Tab) {
  if (!Tab) return;
  // It may be the one whose signal is being delivered.
  Tab->disconnect(this);
  Tab->deleteLater();
}

void TRenderer::CheckIdle() {
  const uint32_t idleMs = Clock().TickCount() - LastWork;
  if (!Running.empty() || idleMs < uint32_t(Settings.RenderIdleSeconds) * 1000) return;
  IdleCheck.stop();
  CookiesPending = false;
  Session.reset();
  Pipe.reset();
}
