#pragma once
// Commands to a browser over its pipe and what comes back: each command gets an id of its own and its
// reply goes to whoever sent it; events go to whoever listens to the session they come from (a page
// attached with flatten) or to the browser's own listener.
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <functional>

#include "browser/browserpipe.h"

struct TDevToolsReply {
  QJsonObject Result;
  QString Error;          // the browser refused the command, or its reply was skipped
  bool TooLarge = false;  // the reply was larger than the pipe takes, and was skipped
  bool Ok() const { return Error.isEmpty() && !TooLarge; }
};
using TReplyHandler = std::function<void(const TDevToolsReply&)>;
using TEventHandler = std::function<void(const QString& Method, const QJsonObject& Params)>;

class TDevToolsSession : public QObject {
  Q_OBJECT
 public:
  explicit TDevToolsSession(TBrowserPipe& Pipe);

  // Sends Method to the page of SessionId, or to the browser itself when SessionId is empty. The reply
  // goes to OnReply unless Context is gone by then; a command sent to a browser that has stopped is
  // never answered.
  void Send(const QString& Method, const QJsonObject& Params, const QString& SessionId, QObject* Context,
            TReplyHandler OnReply = {});
  // The events of SessionId (empty: the browser's own) go to OnEvent while Context lives or until Forget.
  void Listen(const QString& SessionId, QObject* Context, TEventHandler OnEvent);
  void Forget(const QString& SessionId);

 private:
  struct TPending {
    QPointer<QObject> Context;
    TReplyHandler OnReply;
  };
  struct TListener {
    QPointer<QObject> Context;
    TEventHandler OnEvent;
  };
  void Deliver(const TDevToolsMessage& Message);

  TBrowserPipe& Pipe;
  qint64 LastId = 0;
  QHash<qint64, TPending> Pending;
  QHash<QString, TListener> Listeners;
};
