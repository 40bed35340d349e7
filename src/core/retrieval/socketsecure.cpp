// The client socket's secure way in, once connected: the proxy's tunnel, then the TLS handshake.
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

#include "retrieval/clientsocket.h"
#include "retrieval/tlssession.h"

namespace {

// A proxy's answer to the tunnel request is a status line and a few header lines.
constexpr qsizetype LongestTunnelAnswer = 8192;

// Only the first digit of the status counts, so 200 and 204 pass and 407 does not. The size check
// comes before the indexing and keeps both positions inside the answer.
bool TunnelGranted(const QByteArray& Answer) {
  // "HTTP/1.x 2xx"
  return Answer.startsWith("HTTP/") && Answer.size() > 12 && Answer[8] == ' ' && Answer[9] == '2';
}

}  // namespace

void TClientSocket::StartTunnel() {
  qsizetype sent = 0;
  while (sent < FTunnel.size()) {
    const ssize_t count =
        ::send(Fd, FTunnel.constData() + sent, static_cast<size_t>(FTunnel.size() - sent), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // A failed send ends like a failed connect: Opened reports the attempt with its error.
      Opened(errno);
      return;
    }
    sent += count;
  }
  // From here Readable hands incoming bytes to ReadTunnel, and MayMoveOn no longer allows another
  // address.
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
    // The answer may come in pieces, so it gathers in the member across calls; running out of
    // bytes above just waits for the next notification.
    TunnelAnswer.append(chunk, count);
    const qsizetype end = TunnelAnswer.indexOf("\r\n\r\n");
    // Reading goes on at exactly 8192 bytes without a blank line. As a chunk adds up to 1024, the
    // answer can reach 9216 before it counts as refused.
    if (end < 0 && TunnelAnswer.size() <= LongestTunnelAnswer) continue;
    if (end < 0 || !TunnelGranted(TunnelAnswer)) {
      FailOpen(TEvent::TunnelRefused);
      return;
    }
    Tunnelling = false;
    // Reading pauses here; Opened or the handshake asks for it again when it is wanted.
    if (ReadNotifier) ReadNotifier->setEnabled(false);
    if (FServerName.isEmpty())
      Opened(0);
    else
      StartTls();
    return;
  }
}

void TClientSocket::StartTls() {
  // The constructor throws when, for example, the extra certificates cannot be loaded; that
  // becomes a SecureFailed event, since no caller up the event loop would catch it.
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

// Takes one step each time the descriptor is ready, listening only in the direction OpenSSL asked
// for. Leaving the other notifier on would wake it for nothing, as a socket is usually writable
// while the server's reply is awaited.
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
