// The client socket's events: queued, and handed to their handlers one at a time through the event loop.
#include "retrieval/clientsocket.h"

namespace {

constexpr int EventsPerTurn = 64;

}  // namespace

void TClientSocket::Post(TEvent Kind, int Code) {
  Pending.push_back({Kind, Code});
  if (DeliveryPosted || InHandler) return;
  DeliveryPosted = true;
  QMetaObject::invokeMethod(this, &TClientSocket::Deliver, Qt::QueuedConnection);
}

void TClientSocket::PostRead() {
  if (ReadQueued || Finished) return;
  ReadQueued = true;
  Post(TEvent::Read);
}

void TClientSocket::Deliver() {
  DeliveryPosted = false;
  // Events already due go out in one turn of the event loop, one after the other, so a page does not
  // cost a turn per read; the bound keeps the other sockets and the window served meanwhile.
  for (int delivered = 0; delivered < EventsPerTurn && !InHandler && !Pending.empty(); ++delivered) {
    const TPending event = Pending.front();
    Pending.pop_front();
    InHandler = true;
    Dispatch(event);
    InHandler = false;
  }
  if (!InHandler && !Pending.empty() && !DeliveryPosted) {
    DeliveryPosted = true;
    QMetaObject::invokeMethod(this, &TClientSocket::Deliver, Qt::QueuedConnection);
  }
}

void TClientSocket::Dispatch(const TPending& Event) {
  // A handler may clear or replace the handlers (the socket goes back to the pool), so each runs from
  // a copy of its own.
  switch (Event.Kind) {
    case TEvent::Info:
      if (auto handler = OnInfo) handler(Event.Code);
      break;
    case TEvent::Connect:
      if (auto handler = OnConnect) handler();
      break;
    case TEvent::OpenFailed:
      if (auto handler = OnOpenFailed) handler();
      break;
    case TEvent::SecureFailed:
      if (auto handler = OnSecureFailed) handler();
      break;
    case TEvent::TunnelRefused:
      if (auto handler = OnTunnelRefused) handler();
      break;
    case TEvent::TimedOut:
      if (auto handler = OnTimedOut) handler();
      break;
    case TEvent::Disconnect:
      if (auto handler = OnDisconnect) handler();
      break;
    case TEvent::Read: {
      ReadQueued = false;
      const qint64 before = Waiting();
      if (auto handler = OnRead) handler();
      AfterRead(before);
      break;
    }
  }
}
