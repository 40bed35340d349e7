#include "browser/rendertab.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Quiet this long after the load event, the scripts have fetched what the page shows. The browser's own
// "networkIdle" waits about a second, far longer than a local page needs.
constexpr int QuietMs = 100;
constexpr int SelectorPollMs = 100;
constexpr int RetryMs = 100;
// A page whose scripts keep the browser busy answers no read; closing its tab still answers at once.
// Together they bound a render to its time limit plus five seconds, however hung the browser is.
constexpr int ReadGraceMs = 3000;
constexpr int ProbeGraceMs = 2000;
constexpr int OpenGraceMs = ReadGraceMs + ProbeGraceMs;

// They never change the text and cost most of a page's time.
QJsonArray BlockedPatterns() {
  QJsonArray patterns;
  for (const char* kind :
       {"png", "jpg", "jpeg", "gif", "webp", "avif", "bmp", "ico", "svg", "woff", "woff2",
        "ttf", "otf", "eot",  "mp4", "webm", "ogg",  "ogv", "mp3", "wav", "m4a",  "flac"}) {
    patterns << QStringLiteral("*.%1").arg(kind) << QStringLiteral("*.%1?*").arg(kind);
  }
  patterns << QStringLiteral("*/favicon.ico*");
  return patterns;
}

QString JsString(const QString& Text) {
  const QByteArray array = QJsonDocument(QJsonArray{Text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

TRenderTab::TRenderTab(TDevToolsSession& ASession, TRenderRequest ARequest, TOptions AOptions,
                       QObject* Parent)
    : QObject(Parent), Session(&ASession), Request(std::move(ARequest)), Options(AOptions) {
  for (QTimer* timer : {&Deadline, &Quiet, &Poll, &Grace}) timer->setSingleShot(true);
  // A coarse timer may fire up to a twentieth early: the time limit is the user's.
  Deadline.setTimerType(Qt::PreciseTimer);
  Grace.setTimerType(Qt::PreciseTimer);
  connect(&Deadline, &QTimer::timeout, this, &TRenderTab::TimeIsUp);
  connect(&Quiet, &QTimer::timeout, this, [this] {
    if (Request.WaitFor.isEmpty()) {
      Read(true);
    } else {
      Phase = TPhase::Selecting;
      CheckSelector();
    }
  });
  connect(&Poll, &QTimer::timeout, this, &TRenderTab::CheckSelector);
}

TRenderTab::~TRenderTab() {
  if (Phase != TPhase::Done) Close();
}

void TRenderTab::Start() {
  Clock.start();
  Deadline.start(Options.WaitSeconds * 1000);
  // Answered to the session, not the tab: a tab stopped before its target exists still closes it.
  QPointer<TRenderTab> self(this);
  QPointer<TDevToolsSession> session = Session;
  Session->Send("Target.createTarget", {{"url", "about:blank"}}, {}, Session,
                [self, session](const TDevToolsReply& Reply) {
                  const QString target = Reply.Result.value("targetId").toString();
                  if (self) {
                    if (!Reply.Ok() || target.isEmpty())
                      emit self->BrowserUnusable("it opened no tab: " + Reply.Error);
                    else
                      self->Opened(target);
                  } else if (!target.isEmpty() && session) {
                    session->Send("Target.closeTarget", {{"targetId", target}}, {}, session);
                  }
                });
}

void TRenderTab::Opened(const QString& TargetId) {
  Target = TargetId;
  if (Phase == TPhase::Done) {
    Close();
    return;
  }
  Session->Send("Target.attachToTarget", {{"targetId", Target}, {"flatten", true}}, {}, this,
                [this](const TDevToolsReply& Reply) {
                  const QString page = Reply.Result.value("sessionId").toString();
                  if (!Reply.Ok() || page.isEmpty())
                    emit BrowserUnusable("it let us into no tab: " + Reply.Error);
                  else
                    Attached(page);
                });
}

void TRenderTab::Attached(const QString& SessionId) {
  Page = SessionId;
  Session->Listen(Page, this,
                  [this](const QString& Method, const QJsonObject& Params) { Event(Method, Params); });
  QList<std::pair<QString, QJsonObject>> setUp{
      {"Network.enable", {}},
      // A price answered with max-age must be asked for again at every render.
      {"Network.setCacheDisabled", {{"cacheDisabled", true}}},
      {"Page.enable", {}},
      {"Page.setLifecycleEventsEnabled", {{"enabled", true}}},
  };
  if (!Options.LoadImages) setUp.append({"Network.setBlockedURLs", {{"urls", BlockedPatterns()}}});
  // The browser answers them in any order, and each holds only once answered: a page navigated before
  // would load from the cache, fetch its images or fire its load event unseen.
  SetUpUnanswered = int(setUp.size());
  for (const auto& step : setUp) {
    const QString method = step.first;
    Session->Send(method, step.second, Page, this, [this, method](const TDevToolsReply& Reply) {
      if (!Reply.Ok())
        emit BrowserUnusable("it refused " + method + ": " + Reply.Error);
      else if (--SetUpUnanswered == 0)
        Session->Send("Page.navigate", {{"url", Request.Address}}, Page, this,
                      [this](const TDevToolsReply& Reply) { Navigated(Reply); });
    });
  }
}

void TRenderTab::Navigated(const TDevToolsReply& Reply) {
  if (Phase != TPhase::Opening) return;
  const QString error = Reply.Ok() ? Reply.Result.value("errorText").toString() : Reply.Error;
  if (!error.isEmpty()) {
    Finish(Result(TRenderOutcome::NavigationFailed, error));
    return;
  }
  if (Reply.Result.value("isDownload").toBool()) {
    Finish(Result(TRenderOutcome::NavigationFailed, QStringLiteral("the address is a download")));
    return;
  }
  Loader = Reply.Result.value("loaderId").toString();
  Phase = TPhase::Settling;
  CheckSettled();
}

void TRenderTab::Event(const QString& Method, const QJsonObject& Params) {
  const QString request = Params.value("requestId").toString();
  if (Method == "Network.requestWillBeSent") {
    const QString loader = Params.value("loaderId").toString();
    InFlight.insert(request, loader);
    if (Params.value("type").toString() == "Document" && Params.value("frameId").toString() == Target)
      MainRequests.insert(request);
    if (!Loader.isEmpty() && loader == Loader) Quiet.stop();
  } else if (Method == "Network.loadingFinished" || Method == "Network.loadingFailed") {
    InFlight.remove(request);
    CheckSettled();
  } else if (Method == "Network.responseReceived") {
    if (Params.value("type").toString() == "Document" && Params.value("frameId").toString() == Target)
      Documents.insert(Params.value("loaderId").toString(), {request, Params.value("response").toObject()});
  } else if (Method == "Network.responseReceivedExtraInfo") {
    const QString text = Params.value("headersText").toString();
    if (MainRequests.contains(request) && !text.isEmpty()) HeadersTexts.insert(request, text.toUtf8());
  } else if (Method == "Page.lifecycleEvent") {
    if (Params.value("name").toString() == "load") Loaded.insert(Params.value("loaderId").toString());
    CheckSettled();
  }
}

void TRenderTab::CheckSettled() {
  if (Phase != TPhase::Settling || !Loaded.contains(Loader)) return;
  for (const QString& loader : std::as_const(InFlight)) {
    if (loader == Loader) {
      Quiet.stop();
      return;
    }
  }
  if (!Quiet.isActive()) Quiet.start(QuietMs);
}

void TRenderTab::CheckSelector() {
  if (Phase != TPhase::Selecting) return;
  const QString expression = "document.querySelector(" + JsString(Request.WaitFor) + ") !== null";
  // Asked again only once answered: a busy page gets no pile of questions.
  Session->Send("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, Page, this,
                [this](const TDevToolsReply& Reply) {
                  if (Phase != TPhase::Selecting) return;
                  if (Reply.Result.value("result").toObject().value("value").toBool())
                    Read(true);
                  else
                    Poll.start(SelectorPollMs);
                });
}

void TRenderTab::TimeIsUp() {
  Settled = false;
  if (Phase == TPhase::Settling || Phase == TPhase::Selecting)
    Read(false);
  else if (Phase == TPhase::Opening)
    // The server never answered, or the browser did not: the probe tells which.
    Probe(TRenderOutcome::NavigationFailed, QStringLiteral("net::ERR_TIMED_OUT"), OpenGraceMs);
}

void TRenderTab::Read(bool AsSettled) {
  Settled = AsSettled;
  SettleSeconds = Clock.elapsed() / 1000.0;
  Phase = TPhase::Reading;
  for (QTimer* timer : {&Deadline, &Quiet, &Poll}) timer->stop();
  Grace.disconnect();
  connect(&Grace, &QTimer::timeout, this, [this] { Probe(TRenderOutcome::ScriptsBusy, {}, ProbeGraceMs); });
  // A large page settled early may take what is left of the time limit to come through.
  Grace.start(std::max<qint64>(ReadGraceMs, Options.WaitSeconds * 1000 + ReadGraceMs - Clock.elapsed()));
  ReadDocument();
}

void TRenderTab::ReadDocument() {
  Session->Send("DOM.getDocument", {{"depth", 0}}, Page, this, [this](const TDevToolsReply& Reply) {
    const int node = Reply.Result.value("root").toObject().value("nodeId").toInt();
    if (Phase != TPhase::Reading) return;
    if (node > 0)
      ReadOuterHtml(node);
    else
      emit BrowserUnusable("it gave no document: " + Reply.Error);
  });
}

void TRenderTab::ReadOuterHtml(int NodeId) {
  Session->Send("DOM.getOuterHTML", {{"nodeId", NodeId}}, Page, this, [this](const TDevToolsReply& Reply) {
    if (Phase != TPhase::Reading) return;
    if (Reply.TooLarge) {
      Finish(Result(TRenderOutcome::TooLarge));
      return;
    }
    // A script that replaced the document between the two questions: ask again, within the grace.
    if (!Reply.Ok()) {
      QTimer::singleShot(RetryMs, this, [this] {
        if (Phase == TPhase::Reading) ReadDocument();
      });
      return;
    }
    const QByteArray html = Reply.Result.value("outerHTML").toString().toUtf8();
    if (html.size() > Options.MostPageBytes) {
      Finish(Result(TRenderOutcome::TooLarge));
      return;
    }
    const TDocument document = Documents.value(Loader);
    TRenderResult rendered = Result(TRenderOutcome::Rendered);
    rendered.Response = RenderedCopy(MainResponseOf(document.Response, HeadersTexts.value(document.Request)),
                                     html, SettleSeconds, Settled);
    Finish(rendered);
  });
}

void TRenderTab::Probe(TRenderOutcome Outcome, const QString& Reason, int GraceMs) {
  Phase = TPhase::Probing;
  for (QTimer* timer : {&Deadline, &Quiet, &Poll}) timer->stop();
  Grace.disconnect();
  connect(&Grace, &QTimer::timeout, this, [this, GraceMs] {
    emit BrowserUnusable(QStringLiteral("it did not answer for %1 s").arg(GraceMs / 1000));
  });
  Grace.start(GraceMs);
  const TReplyHandler answered = [this, Outcome, Reason](const TDevToolsReply&) {
    if (Phase == TPhase::Probing) Finish(Result(Outcome, Reason));
  };
  if (Target.isEmpty()) {
    Session->Send("Browser.getVersion", {}, {}, this, answered);
  } else {
    Closed = true;
    Session->Send("Target.closeTarget", {{"targetId", Target}}, {}, this, answered);
  }
}

void TRenderTab::Lost(const QString& Reason) {
  // A tab we closed ourselves is no loss; its probe's answer ends the render.
  if (Phase != TPhase::Done && !Closed) Finish(Result(TRenderOutcome::BrowserStopped, Reason));
}

void TRenderTab::Finish(const TRenderResult& Done) {
  Phase = TPhase::Done;
  for (QTimer* timer : {&Deadline, &Quiet, &Poll, &Grace}) timer->stop();
  Close();
  emit Finished(Done);
}

TRenderResult TRenderTab::Result(TRenderOutcome Outcome, const QString& Reason) const {
  TRenderResult result;
  result.Outcome = Outcome;
  result.Reason = Reason;
  result.Settled = Settled;
  result.Seconds = Phase == TPhase::Reading ? SettleSeconds : Clock.elapsed() / 1000.0;
  result.WaitSeconds = Options.WaitSeconds;
  return result;
}

void TRenderTab::Close() {
  if (!Session) return;
  if (!Page.isEmpty()) Session->Forget(Page);
  if (Target.isEmpty() || Closed) return;
  Session->Send("Target.closeTarget", {{"targetId", Target}}, {}, Session);
  Closed = true;
}
