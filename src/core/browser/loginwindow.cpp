#include "browser/loginwindow.h"

#include "browser/browserpipe.h"
#include "browser/devtoolssession.h"
#include "browser/renderjar.h"

namespace {

// A cookie set by a script just before the window closes is the only one that can be missed.
constexpr int PollMs = 1000;
// A shown browser ends by itself within a fifth of a second of its last window, its profile written out
// whole; one that stays (headless) is ended after this.
constexpr int ExitGraceMs = 1500;

}  // namespace

TLogInWindow::TLogInWindow(QObject* Parent) : QObject(Parent) {
  connect(&Poll, &QTimer::timeout, this, &TLogInWindow::ReadCookies);
}

TLogInWindow::~TLogInWindow() {
  Ended = true;
  FSession.reset();
  Pipe.reset();
}

bool TLogInWindow::Start(const QString& Program, const QString& ProfileFolder, const QString& Address,
                         TRenderWindow Window, QString* Reason) {
  // The answer to Storage.getCookies is as large as the jar may be, its strings escaped.
  Pipe = std::make_unique<TBrowserPipe>(2 * MostJarBytes + 1000000);
  if (!Pipe->Start(Program, RenderBrowserArguments(ProfileFolder, Window, Address), Reason)) {
    Pipe.reset();
    return false;
  }
  FSession = std::make_unique<TDevToolsSession>(*Pipe);
  connect(Pipe.get(), &TBrowserPipe::Stopped, this, &TLogInWindow::End);
  FSession->Listen({}, this,
                   [this](const QString& Method, const QJsonObject& Params) { Event(Method, Params); });
  // Tells of the pages there are, of every new one, and of each one's end.
  FSession->Send("Target.setDiscoverTargets", {{"discover", true}}, {}, this,
                 [this](const TDevToolsReply& Reply) {
                   if (!Reply.Ok()) Pipe->Stop("it refused Target.setDiscoverTargets: " + Reply.Error);
                 });
  Poll.start(PollMs);
  return true;
}

void TLogInWindow::Raise() {
  if (Pages.isEmpty() || !FSession) return;
  FSession->Send("Target.activateTarget", {{"targetId", *Pages.constBegin()}}, {}, this);
}

void TLogInWindow::Event(const QString& Method, const QJsonObject& Params) {
  const QJsonObject info = Params.value("targetInfo").toObject();
  const bool page = info.value("type").toString() == "page";
  if (Method == "Target.targetCreated" && page) {
    Pages.insert(info.value("targetId").toString());
    PageSeen = true;
  } else if (Method == "Target.targetInfoChanged" && page) {
    // A log-in form answered, or a page went on: what it set is read at once.
    ReadCookies();
  } else if (Method == "Target.targetDestroyed") {
    Pages.remove(Params.value("targetId").toString());
    if (Pages.isEmpty() && PageSeen) LastPageGone();
  }
}

void TLogInWindow::ReadCookies() {
  if (Pages.isEmpty() || Ended) return;
  FSession->Send("Storage.getCookies", {}, {}, this, [this](const TDevToolsReply& Reply) {
    // Answered after the last page went, the browser has already let go of the profile's cookies.
    if (Pages.isEmpty() || !Reply.Ok()) return;
    emit CookiesRead(Reply.Result.value("cookies").toArray());
  });
}

void TLogInWindow::LastPageGone() {
  Poll.stop();
  // Closed only once the browser has gone, so that the headless one never meets it on the profile.
  QTimer::singleShot(ExitGraceMs, Pipe.get(),
                     [pipe = Pipe.get()] { pipe->Stop(QStringLiteral("its window was closed")); });
}

void TLogInWindow::End(const QString& Reason) {
  if (Ended) return;
  Ended = true;
  Poll.stop();
  // Its objects go once the signal that ended it has returned.
  FSession.release()->deleteLater();
  Pipe.release()->deleteLater();
  emit Closed(Reason);
}
