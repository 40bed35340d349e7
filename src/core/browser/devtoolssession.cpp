#include "browser/devtoolssession.h"

#include <QJsonDocument>

TDevToolsSession::TDevToolsSession(TBrowserPipe& APipe) : Pipe(APipe) {
  connect(&Pipe, &TBrowserPipe::MessageArrived, this, &TDevToolsSession::Deliver);
  // Nothing is answered any more; the handlers may hold what their senders want freed.
  connect(&Pipe, &TBrowserPipe::Stopped, this, [this] { Pending.clear(); });
}

void TDevToolsSession::Send(const QString& Method, const QJsonObject& Params, const QString& SessionId,
                            QObject* Context, TReplyHandler OnReply) {
  if (!Pipe.Running()) return;
  QJsonObject command{{"id", ++LastId}, {"method", Method}, {"params", Params}};
  if (!SessionId.isEmpty()) command.insert("sessionId", SessionId);
  if (OnReply) Pending.insert(LastId, TPending{Context, std::move(OnReply)});
  Pipe.Send(QJsonDocument(command).toJson(QJsonDocument::Compact));
}

void TDevToolsSession::Listen(const QString& SessionId, QObject* Context, TEventHandler OnEvent) {
  Listeners.insert(SessionId, TListener{Context, std::move(OnEvent)});
}

void TDevToolsSession::Forget(const QString& SessionId) {
  Listeners.remove(SessionId);
}

void TDevToolsSession::Deliver(const TDevToolsMessage& Message) {
  if (Message.Id > 0) {
    // Taken out first: the handler may send the next command, or end its sender.
    const TPending pending = Pending.take(Message.Id);
    // A skipped answer is no answer: whoever does not look for it sees a refusal.
    const QString error = Message.TooLarge ? QStringLiteral("its answer was too large") : Message.Error;
    if (pending.Context && pending.OnReply)
      pending.OnReply(TDevToolsReply{Message.Body, error, Message.TooLarge});
    return;
  }
  const auto listener = Listeners.constFind(Message.SessionId);
  if (listener == Listeners.constEnd()) return;
  if (!listener->Context) {
    Listeners.erase(listener);
    return;
  }
  const TEventHandler onEvent = listener->OnEvent;
  onEvent(Message.Method, Message.Body);
}
