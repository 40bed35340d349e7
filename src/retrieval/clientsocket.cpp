#include "retrieval/clientsocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QSignalBlocker>
#include <cerrno>
#include <stdexcept>

namespace {

// Our own reads are 200 bytes at a time; a small read-ahead keeps a server that never stops sending
// from filling memory: the rest waits in the kernel and TCP holds the sender back.
constexpr qint64 ReadAhead = 16384;

int ErrorNumber(QAbstractSocket::SocketError Error) {
  switch (Error) {
    case QAbstractSocket::ConnectionRefusedError:
      return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
      return ECONNRESET;
    case QAbstractSocket::SocketTimeoutError:
      return ETIMEDOUT;
    case QAbstractSocket::NetworkError:
      return ENETUNREACH;
    case QAbstractSocket::SocketAccessError:
      return EACCES;
    case QAbstractSocket::SocketResourceError:
      return EMFILE;
    case QAbstractSocket::HostNotFoundError:
      return EHOSTUNREACH;
    default:
      return EIO;
  }
}

// The connection's kernel state seen through a second descriptor that outlives the socket layer's own:
// after a reset it is closed, after an orderly close by the peer it waits for our close.
bool WasReset(int Descriptor) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(Descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return false;
  return info.tcpi_state == TCP_CLOSE;
}

}  // namespace

TClientSocket::TClientSocket(QObject* Parent) : QObject(Parent) {
  Tcp.setReadBufferSize(ReadAhead);
  connect(&Tcp, &QTcpSocket::stateChanged, this, &TClientSocket::StateChanged);
  connect(&Tcp, &QTcpSocket::errorOccurred, this, &TClientSocket::ErrorOccurred);
  connect(&Tcp, &QTcpSocket::readyRead, this, [this] {
    if (Connected) PostRead();
  });
  connect(&Tcp, &QTcpSocket::disconnected, this, &TClientSocket::PeerClosed);
}

TClientSocket::~TClientSocket() {
  const QSignalBlocker blocker(&Tcp);
  Tcp.abort();
  ReleaseShadow();
}

void TClientSocket::SetHost(const QString& Name) {
  FHost = Name;
  FAddress.clear();
}

void TClientSocket::SetAddress(const QString& Dotted) {
  FAddress = Dotted;
  FHost.clear();
}

void TClientSocket::ClearHandlers() {
  OnConnect = nullptr;
  OnRead = nullptr;
  OnDisconnect = nullptr;
  OnInfo = nullptr;
  OnOpenFailed = nullptr;
}

void TClientSocket::Open() {
  Close();
  FLastError = 0;
  Post(TEvent::Info, 1);
  QHostAddress address;
  if (!FAddress.isEmpty()) {
    if (!address.setAddress(FAddress) || address.protocol() != QAbstractSocket::IPv4Protocol)
      throw std::runtime_error("Can't find host " + FAddress.toStdString());
  } else if (FHost.isEmpty()) {
    throw std::runtime_error("No host to open");
  }
  Opening = true;
  if (FAddress.isEmpty())
    Tcp.connectToHost(FHost, FPort);
  else
    Tcp.connectToHost(address, FPort);
}

void TClientSocket::SendText(const QByteArray& Bytes) {
  if (!Connected || Reset) {
    if (FLastError == 0) FLastError = ENOTCONN;
    throw std::runtime_error("Send on a socket that is not connected");
  }
  // After an orderly close by the peer a send still succeeds, as it does on the wire; the bytes are
  // simply not read.
  if (PeerGone) return;
  if (Tcp.write(Bytes) != Bytes.size()) {
    FLastError = ErrorNumber(Tcp.error());
    throw std::runtime_error("Send failed");
  }
}

qint64 TClientSocket::Receive(char* Buffer, qint64 MaxCount) {
  if (Reset && Tcp.bytesAvailable() == 0) {
    FLastError = ECONNRESET;
    Close();
    throw std::runtime_error("Connection reset by peer");
  }
  if (MaxCount <= 0) return 0;
  const qint64 count = Tcp.read(Buffer, MaxCount);
  if (count < 0) {
    FLastError = ErrorNumber(Tcp.error());
    Close();
    throw std::runtime_error("Receive failed");
  }
  return count;
}

void TClientSocket::Close() {
  {
    const QSignalBlocker blocker(&Tcp);
    Tcp.abort();
  }
  ReleaseShadow();
  Pending.clear();
  ReadQueued = false;
  Opening = false;
  ConnectingSignalled = false;
  Connected = false;
  PeerGone = false;
  Reset = false;
  Finished = false;
}

void TClientSocket::ReleaseShadow() {
  if (Shadow >= 0) ::close(Shadow);
  Shadow = -1;
}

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
  if (InHandler || Pending.empty()) return;
  const TPending event = Pending.front();
  Pending.pop_front();
  InHandler = true;
  Dispatch(event);
  InHandler = false;
  if (!Pending.empty() && !DeliveryPosted) {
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
    case TEvent::Disconnect:
      if (auto handler = OnDisconnect) handler();
      break;
    case TEvent::Read: {
      ReadQueued = false;
      const qint64 before = Tcp.bytesAvailable();
      if (auto handler = OnRead) handler();
      AfterRead(before);
      break;
    }
  }
}

void TClientSocket::AfterRead(qint64 WaitingBefore) {
  if (!Connected) return;  // the handler closed the socket
  const qint64 waiting = Tcp.bytesAvailable();
  if (waiting > 0) {
    // Only a read that took something asks again; otherwise new bytes ask.
    if (waiting < WaitingBefore) PostRead();
  } else if (PeerGone) {
    FinishAfterPeer();
  }
}

void TClientSocket::StateChanged(QAbstractSocket::SocketState State) {
  if (!Opening) return;
  if (State == QAbstractSocket::ConnectingState && !ConnectingSignalled) {
    ConnectingSignalled = true;
    Post(TEvent::Info, 2);
  } else if (State == QAbstractSocket::ConnectedState) {
    Opening = false;
    Connected = true;
    Shadow = ::dup(static_cast<int>(Tcp.socketDescriptor()));
    Post(TEvent::Info, 3);
    Post(TEvent::Connect);
  }
}

void TClientSocket::ErrorOccurred(QAbstractSocket::SocketError Error) {
  if (Opening) {
    Opening = false;
    FLastError = ErrorNumber(Error);
    if (Error == QAbstractSocket::HostNotFoundError) {
      Post(TEvent::OpenFailed);
    } else {
      if (!ConnectingSignalled) Post(TEvent::Info, 2);
      Post(TEvent::Info, 3);
      Post(TEvent::Connect);
    }
    return;
  }
  if (!Connected) return;
  if (Error != QAbstractSocket::RemoteHostClosedError) {
    FLastError = ErrorNumber(Error);
    Reset = true;
  }
  PeerClosed();
}

void TClientSocket::PeerClosed() {
  if (!Connected || PeerGone) return;
  PeerGone = true;
  if (Shadow >= 0 && WasReset(Shadow)) Reset = true;
  if (Tcp.bytesAvailable() > 0)
    PostRead();
  else if (!ReadQueued)
    FinishAfterPeer();
}

void TClientSocket::FinishAfterPeer() {
  if (Finished) return;
  if (Reset) {
    // The read fails, as receiving on a reset connection does.
    ReadQueued = true;
    Post(TEvent::Read);
    Finished = true;
    return;
  }
  Finished = true;
  Post(TEvent::Disconnect);
  Post(TEvent::Info, 7);
}
