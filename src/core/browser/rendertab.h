#pragma once
// One rendered page: a new tab in the renderer's browser, navigated to the address, waited for until it
// settles (its load event, then no request of its own in flight for a moment, then the selector, if any),
// its document read, and the tab closed again.
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "browser/devtoolssession.h"
#include "browser/renderedcopy.h"
#include "browser/renderresult.h"

class TRenderTab : public QObject {
  Q_OBJECT
 public:
  struct TOptions {
    int WaitSeconds = 15;
    bool LoadImages = false;
    qint64 MostPageBytes = 2000000;
  };
  TRenderTab(TDevToolsSession& Session, TRenderRequest Request, TOptions Options, QObject* Parent);
  // A tab that has not finished is closed in the browser at once, even one still being made.
  ~TRenderTab() override;

  void Start();
  QString TargetId() const { return Target; }
  QString SessionId() const { return Page; }
  // The browser lost the tab's page: its renderer process crashed, or the tab went.
  void Lost(const QString& Reason);

 signals:
  void Finished(const TRenderResult& Result);
  // The browser cannot go on: it refused what every render needs, or answers nothing at all.
  void BrowserUnusable(const QString& Reason);

 private:
  enum class TPhase { Opening, Settling, Selecting, Reading, Probing, Done };
  void Opened(const QString& TargetId);
  void Attached(const QString& SessionId);
  void Navigated(const TDevToolsReply& Reply);
  void Event(const QString& Method, const QJsonObject& Params);
  void CheckSettled();
  void CheckSelector();
  void TimeIsUp();
  void Read(bool Settled);
  void ReadDocument();
  void ReadOuterHtml(int NodeId);
  void Probe(TRenderOutcome Outcome, const QString& Reason, int GraceMs);
  void Finish(const TRenderResult& Done);
  TRenderResult Result(TRenderOutcome Outcome, const QString& Reason = {}) const;
  void Close();

  QPointer<TDevToolsSession> Session;
  TRenderRequest Request;
  TOptions Options;
  TPhase Phase = TPhase::Opening;
  QString Target;  // also the id of its main frame
  QString Page;    // the session attached to the target
  int SetUpUnanswered = 0;
  bool Closed = false;
  QString Loader;                    // the navigation's loaderId: only its own requests and load event count
  QHash<QString, QString> InFlight;  // requestId -> loaderId
  QSet<QString> Loaded;              // loaderIds whose load event came
  QSet<QString> MainRequests;        // main-frame document requests
  struct TDocument {
    QString Request;
    QJsonObject Response;  // Network.Response
  };
  QHash<QString, TDocument> Documents;      // loaderId -> the main frame's document
  QHash<QString, QByteArray> HeadersTexts;  // requestId -> the last headersText received for it
  bool Settled = true;
  double SettleSeconds = 0;
  QElapsedTimer Clock;
  QTimer Deadline, Quiet, Poll, Grace;
};
