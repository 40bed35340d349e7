#include "retrieval/clientsocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostInfo>
#include <cerrno>
#include <stdexcept>

namespace {

// Our own reads are 200 bytes at a time; a bounded read-ahead (a whole page of the largest size we take)
// keeps a server that never stops sending from filling memory: the rest waits in the system and TCP
// holds the sender back.
constexpr qsizetype ReadAhead = 65536;
constexpr int EventsPerTurn = 64;

socklen_t ToSockAddr(const QHostAddress& Address, quint16 Port, sockaddr_storage& Storage) {
  Storage = {};
  if (Address.protocol() == QAbstractSocket::IPv6Protocol) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(Storage);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(Port);
    const Q_IPV6ADDR bytes = Address.toIPv6Address();
    std::copy(std::begin(bytes.c), std::end(bytes.c), in6.sin6_addr.s6_addr);
    return sizeof in6;
  }
  auto& in4 = reinterpret_cast<sockaddr_in&>(Storage);
  in4.sin_family = AF_INET;
  in4.sin_port = htons(Port);
  in4.sin_addr.s_addr = htonl(Address.toIPv4Address());
  return sizeof in4;
}

}  // namespace

TClientSocket::TClientSocket(QObject* Parent) : QObject(Parent) {}

TClientSocket::~TClientSocket() {
  Close();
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
  if (!FAddress.isEmpty()) {
    QHostAddress address;
    if (!address.setAddress(FAddress) || address.protocol() != QAbstractSocket::IPv4Protocol)
      throw std::runtime_error("Can't find host " + FAddress.toStdString());
    Opening = true;
    if (const int error = StartConnect(address); error != 0) {
      Close();
      FLastError = error;
      throw std::runtime_error("Can't open a socket");
    }
    return;
  }
  if (FHost.isEmpty()) throw std::runtime_error("No host to open");
  Opening = true;
  const unsigned generation = Generation;
  QHostInfo::lookupHost(FHost, this, [this, generation](const QHostInfo& Info) {
    if (generation == Generation) LookedUp(Info);
  });
}

void TClientSocket::LookedUp(const QHostInfo& Info) {
  if (!Opening) return;
  const QList<QHostAddress> addresses = Info.addresses();
  QHostAddress target;
  for (const QHostAddress& address : addresses)
    if (target.isNull() || (address.protocol() == QAbstractSocket::IPv4Protocol &&
                            target.protocol() != QAbstractSocket::IPv4Protocol))
      target = address;
  if (Info.error() != QHostInfo::NoError || target.isNull()) {
    Opening = false;
    FLastError = EHOSTUNREACH;
    Post(TEvent::OpenFailed);
    return;
  }
  if (const int error = StartConnect(target); error != 0) {
    Opening = false;
    FLastError = error;
    Post(TEvent::OpenFailed);
  }
}

int TClientSocket::StartConnect(const QHostAddress& Target) {
  sockaddr_storage storage;
  const socklen_t length = ToSockAddr(Target, FPort, storage);
  Fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (Fd < 0) return errno;
  if (::connect(Fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
    QMetaObject::invokeMethod(
        this,
        [this, generation = Generation] {
          if (generation == Generation) ConnectDone(0);
        },
        Qt::QueuedConnection);
    return 0;
  }
  if (errno != EINPROGRESS) {
    // Refused or unreachable at once: it still completes as an attempt, and the send will fail.
    const int error = errno;
    QMetaObject::invokeMethod(
        this,
        [this, error, generation = Generation] {
          if (generation == Generation) ConnectDone(error);
        },
        Qt::QueuedConnection);
    return 0;
  }
  ConnectingSignalled = true;
  Post(TEvent::Info, 2);
  WriteNotifier = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Write);
  connect(WriteNotifier.get(), &QSocketNotifier::activated, this, &TClientSocket::Writable);
  return 0;
}

void TClientSocket::Writable() {
  WriteNotifier.reset();
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  ConnectDone(error);
}

void TClientSocket::ConnectDone(int Error) {
  if (!Opening) return;
  Opening = false;
  if (!ConnectingSignalled) Post(TEvent::Info, 2);
  ConnectingSignalled = true;
  if (Error == 0) {
    Connected = true;
    WatchReads();
  } else {
    FLastError = Error;
  }
  Post(TEvent::Info, 3);
  Post(TEvent::Connect);
}

void TClientSocket::WatchReads() {
  ReadNotifier = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Read);
  connect(ReadNotifier.get(), &QSocketNotifier::activated, this, &TClientSocket::Readable);
}

void TClientSocket::SendText(const QByteArray& Bytes) {
  if (!Connected) {
    if (FLastError == 0) FLastError = ENOTCONN;
    throw std::runtime_error("Send on a socket that is not connected");
  }
  qsizetype sent = 0;
  while (sent < Bytes.size()) {
    const ssize_t count =
        ::send(Fd, Bytes.constData() + sent, static_cast<size_t>(Bytes.size() - sent), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      FLastError = errno;
      throw std::runtime_error("Send failed");
    }
    sent += count;
  }
}

void TClientSocket::Readable() {
  // Received bytes leave from the front; they are dropped here once per fill, not at every receive.
  Ahead.remove(0, AheadStart);
  AheadStart = 0;
  char chunk[16384];
  while (Ahead.size() < ReadAhead) {
    const ssize_t count = ::recv(
        Fd, chunk, static_cast<size_t>(std::min<qsizetype>(sizeof chunk, ReadAhead - Ahead.size())), 0);
    if (count > 0) {
      Ahead.append(chunk, count);
      continue;
    }
    if (count == 0) {
      PeerGone = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      FLastError = errno;
      Reset = true;
    }
    break;
  }
  // Nothing more to learn from the system until the handler has made room, or ever once it has ended.
  if (ReadNotifier) ReadNotifier->setEnabled(Waiting() < ReadAhead && !PeerGone && !Reset);
  if (Waiting() > 0)
    PostRead();
  else if (PeerGone || Reset)
    FinishAfterPeer();
}

qint64 TClientSocket::Receive(char* Buffer, qint64 MaxCount) {
  if (Waiting() == 0 && Reset) {
    const int error = FLastError;
    Close();
    FLastError = error;
    throw std::runtime_error("Connection reset by peer");
  }
  const qint64 count = std::min<qint64>(MaxCount, Waiting());
  if (count <= 0) return 0;
  std::copy_n(Ahead.constData() + AheadStart, count, Buffer);
  AheadStart += count;
  if (ReadNotifier && !PeerGone && !Reset) ReadNotifier->setEnabled(true);
  return count;
}

void TClientSocket::Close() {
  ++Generation;
  ReadNotifier.reset();
  WriteNotifier.reset();
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
  Ahead.clear();
  AheadStart = 0;
  Pending.clear();
  ReadQueued = false;
  Opening = false;
  ConnectingSignalled = false;
  Connected = false;
  PeerGone = false;
  Reset = false;
  Finished = false;
}

quint16 TClientSocket::PeerPort() const {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (Fd < 0 || ::getpeername(Fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return 0;
  if (storage.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage).sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in&>(storage).sin_port);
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
  // Events already due go out in one turn of the event loop, one after the other, so a page does not
  // cost a turn per 200 bytes; the bound keeps the other sockets and the window served meanwhile.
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

void TClientSocket::AfterRead(qint64 WaitingBefore) {
  if (!Connected) return;  // the handler closed the socket
  if (Waiting() > 0) {
    // Only a read that took something asks again; otherwise new bytes ask.
    if (Waiting() < WaitingBefore) PostRead();
  } else if (PeerGone || Reset) {
    FinishAfterPeer();
  }
}

void TClientSocket::FinishAfterPeer() {
  if (Finished) return;
  Finished = true;
  if (Reset) {
    // The next read fails, as receiving on a reset connection does.
    ReadQueued = true;
    Post(TEvent::Read);
    return;
  }
  Post(TEvent::Disconnect);
  Post(TEvent::Info, 7);
}
