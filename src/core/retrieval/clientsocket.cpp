#include "retrieval/clientsocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostInfo>
#include <cerrno>
#include <stdexcept>

#include "app/clock.h"
#include "retrieval/tlssession.h"

namespace {

// Our own reads are 200 bytes at a time; a bounded read-ahead (larger than the old page limit)
// keeps a server that never stops sending from filling memory: the rest waits in the system and TCP
// holds the sender back.
constexpr qsizetype ReadAhead = 65536;
constexpr int EventsPerTurn = 64;
// A proxy's answer to the tunnel request is a status line and a few header lines.
constexpr qsizetype LongestTunnelAnswer = 8192;
constexpr int WatchdogSpacing = 250;  // milliseconds

bool TunnelGranted(const QByteArray& Answer) {
  // "HTTP/1.x 2xx"
  return Answer.startsWith("HTTP/") && Answer.size() > 12 && Answer[8] == ' ' && Answer[9] == '2';
}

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

TClientSocket::TClientSocket(QObject* Parent) : QObject(Parent) {
  connect(&Watchdog, &QTimer::timeout, this, &TClientSocket::Watch);
}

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

void TClientSocket::SetSecure(const QString& ServerName, const QString& CAFile) {
  FServerName = ServerName;
  FCAFile = CAFile;
}

void TClientSocket::ClearHandlers() {
  OnConnect = nullptr;
  OnRead = nullptr;
  OnDisconnect = nullptr;
  OnInfo = nullptr;
  OnOpenFailed = nullptr;
  OnSecureFailed = nullptr;
  OnTunnelRefused = nullptr;
  OnTimedOut = nullptr;
}

void TClientSocket::Open() {
  Close();
  FLastError = 0;
  FSecureFailure.clear();
  Post(TEvent::Info, 1);
  Touch();
  if (FTimeout > 0) Watchdog.start(WatchdogSpacing);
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
    FLastError = EHOSTUNREACH;
    FailOpen(TEvent::OpenFailed);
    return;
  }
  if (const int error = StartConnect(target); error != 0) {
    FLastError = error;
    FailOpen(TEvent::OpenFailed);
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
  WantWrites();
  return 0;
}

void TClientSocket::Writable() {
  WriteNotifier->setEnabled(false);
  if (Handshaking) {
    StepHandshake();
    return;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  ConnectDone(error);
}

void TClientSocket::ConnectDone(int Error) {
  if (!Opening) return;
  if (!ConnectingSignalled) Post(TEvent::Info, 2);
  ConnectingSignalled = true;
  Touch();
  // A connection that failed still completes as an attempt, and the send will fail.
  if (Error != 0)
    Opened(Error);
  else if (!FTunnel.isEmpty())
    StartTunnel();
  else if (!FServerName.isEmpty())
    StartTls();
  else
    Opened(0);
}

void TClientSocket::Opened(int Error) {
  Opening = false;
  if (Error == 0) {
    Connected = true;
    WantReads();
  } else {
    FLastError = Error;
  }
  Post(TEvent::Info, 3);
  Post(TEvent::Connect);
}

void TClientSocket::StartTunnel() {
  qsizetype sent = 0;
  while (sent < FTunnel.size()) {
    const ssize_t count =
        ::send(Fd, FTunnel.constData() + sent, static_cast<size_t>(FTunnel.size() - sent), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      Opened(errno);
      return;
    }
    sent += count;
  }
  Tunnelling = true;
  WantReads();
}

void TClientSocket::ReadTunnel() {
  Touch();
  char chunk[1024];
  for (;;) {
    const ssize_t count = ::recv(Fd, chunk, sizeof chunk, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (count <= 0) {
      FLastError = count < 0 ? errno : ECONNRESET;
      FailOpen(TEvent::TunnelRefused);
      return;
    }
    TunnelAnswer.append(chunk, count);
    const qsizetype end = TunnelAnswer.indexOf("\r\n\r\n");
    if (end < 0 && TunnelAnswer.size() <= LongestTunnelAnswer) continue;
    if (end < 0 || !TunnelGranted(TunnelAnswer)) {
      FailOpen(TEvent::TunnelRefused);
      return;
    }
    Tunnelling = false;
    if (ReadNotifier) ReadNotifier->setEnabled(false);
    if (FServerName.isEmpty())
      Opened(0);
    else
      StartTls();
    return;
  }
}

void TClientSocket::StartTls() {
  try {
    Tls = std::make_unique<TTlsSession>(Fd, FServerName, FCAFile);
  } catch (const std::exception& Error) {
    FSecureFailure = QString::fromLocal8Bit(Error.what());
    FailOpen(TEvent::SecureFailed);
    return;
  }
  Handshaking = true;
  StepHandshake();
}

void TClientSocket::StepHandshake() {
  Touch();
  switch (Tls->Handshake()) {
    case TTlsSession::TStep::Done:
      Handshaking = false;
      if (WriteNotifier) WriteNotifier->setEnabled(false);
      Opened(0);
      break;
    case TTlsSession::TStep::WantRead:
      if (WriteNotifier) WriteNotifier->setEnabled(false);
      WantReads();
      break;
    case TTlsSession::TStep::WantWrite:
      if (ReadNotifier) ReadNotifier->setEnabled(false);
      WantWrites();
      break;
    case TTlsSession::TStep::Failed:
      FSecureFailure = Tls->Failure();
      FailOpen(TEvent::SecureFailed);
      break;
  }
}

void TClientSocket::FailOpen(TEvent Kind) {
  StopOpening();
  Post(Kind);
}

void TClientSocket::StopOpening() {
  Opening = false;
  Tunnelling = false;
  Handshaking = false;
  Watchdog.stop();
  if (ReadNotifier) ReadNotifier->setEnabled(false);
  if (WriteNotifier) WriteNotifier->setEnabled(false);
}

void TClientSocket::WantReads() {
  // Made once per open and switched on and off after that: a notifier is never destroyed while it
  // may be the one reporting.
  if (!ReadNotifier) {
    ReadNotifier = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Read);
    connect(ReadNotifier.get(), &QSocketNotifier::activated, this, &TClientSocket::Readable);
  }
  ReadNotifier->setEnabled(true);
}

void TClientSocket::WantWrites() {
  if (!WriteNotifier) {
    WriteNotifier = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Write);
    connect(WriteNotifier.get(), &QSocketNotifier::activated, this, &TClientSocket::Writable);
  }
  WriteNotifier->setEnabled(true);
}

void TClientSocket::Touch() {
  LastActivity = Clock().TickCount();
}

void TClientSocket::Watch() {
  // Bytes the handler has not taken yet are no silence of the server's.
  if (Finished || Waiting() > 0) {
    Touch();
    return;
  }
  if (Clock().TickCount() - LastActivity < static_cast<uint32_t>(FTimeout) * 1000u) return;
  ++Generation;  // a lookup or connect still under way answers nobody
  StopOpening();
  Post(TEvent::Info, 8);
  Post(TEvent::TimedOut);
}

void TClientSocket::SendText(const QByteArray& Bytes) {
  if (!Connected) {
    if (FLastError == 0) FLastError = ENOTCONN;
    throw std::runtime_error("Send on a socket that is not connected");
  }
  if (Tls) {
    int error = 0;
    if (!Tls->Write(Bytes, error)) {
      FLastError = error;
      throw std::runtime_error("Send failed");
    }
    return;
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
  if (Tunnelling) {
    ReadTunnel();
    return;
  }
  if (Handshaking) {
    StepHandshake();
    return;
  }
  if (!Connected || PeerGone || Reset) return;
  // Received bytes leave from the front; they are dropped here once per fill, not at every receive.
  Ahead.remove(0, AheadStart);
  AheadStart = 0;
  const qsizetype before = Ahead.size();
  char chunk[16384];
  if (Tls)
    ReadSecure(chunk, sizeof chunk);
  else
    ReadPlain(chunk, sizeof chunk);
  if (Ahead.size() > before) Touch();
  // Nothing more to learn from the system until the handler has made room, or ever once it has ended.
  if (ReadNotifier) ReadNotifier->setEnabled(Waiting() < ReadAhead && !PeerGone && !Reset);
  if (Waiting() > 0)
    PostRead();
  else if (PeerGone || Reset)
    FinishAfterPeer();
}

void TClientSocket::ReadPlain(char* Chunk, qsizetype Room) {
  while (Ahead.size() < ReadAhead) {
    const ssize_t count =
        ::recv(Fd, Chunk, static_cast<size_t>(std::min<qsizetype>(Room, ReadAhead - Ahead.size())), 0);
    if (count > 0) {
      Ahead.append(Chunk, count);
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
}

void TClientSocket::ReadSecure(char* Chunk, qsizetype Room) {
  while (Ahead.size() < ReadAhead) {
    qint64 count = 0;
    int error = 0;
    switch (Tls->Read(Chunk, std::min<qsizetype>(Room, ReadAhead - Ahead.size()), count, error)) {
      case TTlsSession::TRead::Bytes:
        Ahead.append(Chunk, count);
        continue;
      case TTlsSession::TRead::Wait:
        return;
      case TTlsSession::TRead::Closed:
        PeerGone = true;
        return;
      case TTlsSession::TRead::Failed:
        FLastError = error;
        Reset = true;
        return;
    }
  }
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
  if (ReadNotifier && !PeerGone && !Reset) {
    ReadNotifier->setEnabled(true);
    // Records the session took in already wait there; no readable descriptor will tell of them.
    if (Tls && Waiting() == 0 && Tls->HasPending())
      QMetaObject::invokeMethod(
          this,
          [this, generation = Generation] {
            if (generation == Generation) Readable();
          },
          Qt::QueuedConnection);
  }
  return count;
}

void TClientSocket::Close() {
  ++Generation;
  Watchdog.stop();
  ReadNotifier.reset();
  WriteNotifier.reset();
  Tls.reset();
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
  Tunnelling = false;
  Handshaking = false;
  TunnelAnswer.clear();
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
  Watchdog.stop();
  if (Reset) {
    // The next read fails, as receiving on a reset connection does.
    ReadQueued = true;
    Post(TEvent::Read);
    return;
  }
  Post(TEvent::Disconnect);
  Post(TEvent::Info, 7);
}
