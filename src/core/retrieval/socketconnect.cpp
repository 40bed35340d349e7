// The client socket's opening: the host's lookup, the connect, and how an open ends.
#include <netinet/in.h>
#include <sys/socket.h>

#include <QHostInfo>
#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

#include "retrieval/clientsocket.h"

namespace {

constexpr int WatchdogSpacing = 250;  // milliseconds

// Returns the length of the structure it filled, which connect needs beside the address. The port
// and the IPv4 number come in host order and are swapped, so port 443 (0x01BB) is laid down as the
// bytes 01 BB; IPv6 bytes are in network order already and are copied unchanged. Whatever is not
// IPv6 is written as IPv4.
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

// The static inside is empty until OverrideLookup fills it, and an empty function tests false,
// which sends Open to QHostInfo.
TClientSocket::TLookup& LookupOverride() {
  static TClientSocket::TLookup lookup;
  return lookup;
}

// IPv4 first, as a name's addresses have always been taken here; the resolver's order within each kind.
std::vector<QHostAddress> InOrder(const QList<QHostAddress>& Addresses) {
  std::vector<QHostAddress> ordered(Addresses.begin(), Addresses.end());
  // A stable partition keeps the order within each group: v6a, v4b, v6c, v4d becomes v4b, v4d,
  // v6a, v6c.
  std::stable_partition(ordered.begin(), ordered.end(), [](const QHostAddress& Address) {
    return Address.protocol() == QAbstractSocket::IPv4Protocol;
  });
  return ordered;
}

}  // namespace

void TClientSocket::OverrideLookup(TLookup Lookup) {
  LookupOverride() = std::move(Lookup);
}

// Returns before the connection exists; how it went arrives later as events. It throws only for
// what is known at once: an unusable address, no host, or no socket for a literal address.
void TClientSocket::Open() {
  Close();
  FLastError = 0;
  FSecureFailure.clear();
  Post(TEvent::Info, 1);
  Touch();
  if (FTimeout > 0 || FDeadline > 0) Watchdog.start(WatchdogSpacing);
  if (!FAddress.isEmpty()) {
    QHostAddress address;
    if (!address.setAddress(FAddress) || (address.protocol() != QAbstractSocket::IPv4Protocol &&
                                          address.protocol() != QAbstractSocket::IPv6Protocol))
      throw std::runtime_error("Can't find host " + FAddress.toStdString());
    Opening = true;
    Candidates = {address};
    // Nonzero means that socket() itself failed. A refused connect returns 0 here and is reported
    // later through ConnectDone.
    if (const int error = ConnectNext(); error != 0) {
      Close();
      // Set after Close, so that the caller finds the socket's own error here.
      FLastError = error;
      throw std::runtime_error("Can't open a socket");
    }
    return;
  }
  if (FHost.isEmpty()) throw std::runtime_error("No host to open");
  Opening = true;
  // Late answers are recognised by this number: the callback compares its copy with Generation and
  // does nothing if another attempt has begun since.
  const unsigned generation = Generation;
  if (const TLookup& lookup = LookupOverride()) {
    // The override is called right here, in the capture, but its answer is queued, so LookedUp
    // runs after Open has returned, just as with a real lookup.
    QMetaObject::invokeMethod(
        this,
        [this, generation, addresses = lookup(FHost)] {
          if (generation == Generation) LookedUp(addresses);
        },
        Qt::QueuedConnection);
    return;
  }
  QHostInfo::lookupHost(FHost, this, [this, generation](const QHostInfo& Info) {
    // A failed lookup is passed on as an empty list, which LookedUp turns into EHOSTUNREACH and
    // OpenFailed.
    if (generation == Generation)
      LookedUp(Info.error() == QHostInfo::NoError ? Info.addresses() : QList<QHostAddress>());
  });
}

void TClientSocket::LookedUp(const QList<QHostAddress>& Addresses) {
  if (!Opening) return;
  Candidates = InOrder(Addresses);
  if (Candidates.empty()) {
    FLastError = EHOSTUNREACH;
    FailOpen(TEvent::OpenFailed);
    return;
  }
  if (const int error = ConnectNext(); error != 0) {
    FLastError = error;
    FailOpen(TEvent::OpenFailed);
  }
}

// Tries addresses until one attempt is under way. If socket() fails for the first of three and
// works for the second, it returns 0 with NextCandidate at 2, leaving the third for MoveOn. It
// also returns 0 when no candidate is left, so MayMoveOn is asked before a MoveOn is queued.
int TClientSocket::ConnectNext() {
  int error = 0;
  while (NextCandidate < Candidates.size()) {
    DropDescriptor();
    ++Generation;  // the attempt given up answers nobody
    error = StartConnect(Candidates[NextCandidate++]);
    if (error == 0) return 0;
  }
  return error;
}

bool TClientSocket::MayMoveOn() const {
  // Past the connect, in the tunnel or the handshake, the next address would meet the same server.
  return Opening && !Tunnelling && !Handshaking && NextCandidate < Candidates.size();
}

void TClientSocket::MoveOn() {
  Touch();
  if (const int error = ConnectNext(); error != 0) {
    FLastError = error;
    FailOpen(TEvent::OpenFailed);
  }
}

// Returns nonzero only when no socket could be made. A connect that ends at once, well or badly,
// is queued to ConnectDone, so completion never runs inside the caller.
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
  // The flag keeps this event from being repeated for each further address of the same open.
  if (!ConnectingSignalled) Post(TEvent::Info, 2);
  ConnectingSignalled = true;
  // A non-blocking connect makes the descriptor writable when it ends, whether it succeeded or
  // failed; Writable then finds out which.
  WantWrites();
  return 0;
}

void TClientSocket::Writable() {
  // A connected socket is writable nearly all the time, so a notifier left on would keep firing.
  // StepHandshake turns it on again when TLS has something to write.
  WriteNotifier->setEnabled(false);
  if (Handshaking) {
    StepHandshake();
    return;
  }
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR holds the result of the finished connect, 0 for success or a code such as
  // ECONNREFUSED.
  if (::getsockopt(Fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  ConnectDone(error);
}

void TClientSocket::ConnectDone(int Error) {
  if (!Opening) return;
  // With two addresses, a refusal by the first queues MoveOn and reports nothing; a refusal by the
  // second finds no candidate left and goes on to Opened with the error.
  if (Error != 0 && MayMoveOn()) {
    // From the event loop, not from within the notifier of the descriptor given up.
    QMetaObject::invokeMethod(
        this,
        [this, generation = Generation] {
          if (generation == Generation) MoveOn();
        },
        Qt::QueuedConnection);
    return;
  }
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

// Ends an attempt with the same two events either way. After an error Connected is not set, so
// SendText throws, and FLastError tells why.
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

// The other ending: the open is reported by Kind alone, without a Connect event.
void TClientSocket::FailOpen(TEvent Kind) {
  StopOpening();
  Post(Kind);
}

void TClientSocket::StopOpening() {
  Opening = false;
  Tunnelling = false;
  Handshaking = false;
  Watchdog.stop();
  // The notifiers can still be null here, for instance when the lookup found no address and no
  // connect was started.
  if (ReadNotifier) ReadNotifier->setEnabled(false);
  if (WriteNotifier) WriteNotifier->setEnabled(false);
}
