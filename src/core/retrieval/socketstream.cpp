// The client socket's bytes once connected: sending, the bounded read-ahead, receiving, and the
// peer's end.
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "retrieval/clientsocket.h"
#include "retrieval/tlssession.h"

namespace {

// Our own reads take at most 16 KB at a time; a bounded read-ahead (larger than the old page limit)
// keeps a server that never stops sending from filling memory: the rest waits in the system and TCP
// holds the sender back.
constexpr qsizetype ReadAhead = 65536;

}  // namespace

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
