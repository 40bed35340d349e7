// What every stage of the client socket shares: its settings and handlers, the descriptor's notifiers,
// the watch for silence, and the close.
#include "retrieval/clientsocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/clock.h"
#include "retrieval/tlssession.h"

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

void TClientSocket::SetAddress(const QString& Numeric) {
  FAddress = Numeric;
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

void TClientSocket::DropDescriptor() {
  ReadNotifier.reset();
  WriteNotifier.reset();
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
}

void TClientSocket::Touch() {
  LastActivity = Clock().TickCount();
}

bool TClientSocket::PastDeadline() const {
  return FDeadline > 0 && Clock().TickCount() - FDeadlineFrom >= static_cast<uint32_t>(FDeadline) * 1000u;
}

void TClientSocket::Watch() {
  // Bytes the handler has not taken yet are no silence of the server's; once the peer has left, its
  // end is on the way and nothing can be late any more.
  if (Finished || Waiting() > 0) Touch();
  if (Finished) return;
  const bool late = PastDeadline();
  const bool silent =
      FTimeout > 0 && Clock().TickCount() - LastActivity >= static_cast<uint32_t>(FTimeout) * 1000u;
  if (!silent && !late) return;
  // A silent address gives way to the next; the deadline is the whole open's.
  if (!late && MayMoveOn()) {
    MoveOn();
    return;
  }
  ++Generation;  // a lookup or connect still under way answers nobody
  StopOpening();
  Post(TEvent::Info, 8);
  Post(TEvent::TimedOut);
}

void TClientSocket::Close() {
  ++Generation;
  Watchdog.stop();
  Tls.reset();
  DropDescriptor();
  Candidates.clear();
  NextCandidate = 0;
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
