/*
 * Runs the client side of TLS with OpenSSL over a descriptor that is already connected and that
 * the session does not close. The constructor prepares the session from a shared context and the
 * name to verify, Handshake is then called until it is done or has failed, and Read and Write
 * follow. Results that only mean "not yet" are kept apart from real failures, so the caller can
 * wait on its event loop; Write alone waits by itself. OpenSSL's error queue is shared by the
 * whole thread and SSL_get_error consults it, so it is emptied before each operation.
 */
#include "retrieval/tlssession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <QHostAddress>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

struct TContextFree {
  void operator()(SSL_CTX* Context) const { SSL_CTX_free(Context); }
};
using TContext = std::unique_ptr<SSL_CTX, TContextFree>;

// Loading the roots costs more than a page; one context per extra bundle serves every retrieval.
SSL_CTX* ContextFor(const QString& CAFile) {
  // Keyed by bundle path, with the empty path for the system's roots alone. Entries are never
  // removed, so the returned pointer stays good. A bundle that fails to load is not kept and is
  // read again next time.
  static std::map<QString, TContext> contexts;
  if (const auto found = contexts.find(CAFile); found != contexts.end()) return found->second.get();
  TContext context(SSL_CTX_new(TLS_client_method()));
  if (!context) throw std::runtime_error("No TLS context");
  SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
  // With this the handshake itself fails when the server's certificate does not verify.
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  // An HTTP/1.0 answer ends where the server closes; many close without a TLS goodbye.
  SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  SSL_CTX_set_default_verify_paths(context.get());
  if (!CAFile.isEmpty() &&
      SSL_CTX_load_verify_locations(context.get(), CAFile.toLocal8Bit().constData(), nullptr) != 1) {
    ERR_clear_error();
    throw std::runtime_error("Can't load the certificates of " + CAFile.toStdString());
  }
  return contexts.emplace(CAFile, std::move(context)).first->second.get();
}

QString OpenSslReason() {
  // Peeking leaves the error in the queue; Fail clears it afterwards.
  const unsigned long error = ERR_peek_last_error();
  const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
  return reason ? QString::fromLatin1(reason) : QString();
}

}  // namespace

TTlsSession::TTlsSession(int AFd, const QString& ServerName, const QString& CAFile) : Fd(AFd) {
  // OpenSSL writes to the descriptor without MSG_NOSIGNAL; a server that has gone must fail the write,
  // not end the program.
  static const bool ignoringBrokenPipes = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)ignoringBrokenPipes;
  ERR_clear_error();
  Ssl = SSL_new(ContextFor(CAFile));
  if (!Ssl) throw std::runtime_error("No TLS session");
  SSL_set_fd(Ssl, Fd);
  const QByteArray name = ServerName.toUtf8();
  // A host name is sent to the server as SNI and checked against the certificate's names. A
  // literal address is checked against the certificate's IP entries instead and not sent, because
  // SNI carries only host names.
  if (QHostAddress(ServerName).isNull()) {
    SSL_set_tlsext_host_name(Ssl, name.constData());
    SSL_set1_host(Ssl, name.constData());
  } else {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(Ssl), name.constData());
  }
  SSL_set_connect_state(Ssl);
}

TTlsSession::~TTlsSession() {
  SSL_free(Ssl);
}

TTlsSession::TStep TTlsSession::Handshake() {
  ERR_clear_error();
  const int result = SSL_do_handshake(Ssl);
  if (result == 1) return TStep::Done;
  switch (SSL_get_error(Ssl, result)) {
    case SSL_ERROR_WANT_READ:
      return TStep::WantRead;
    case SSL_ERROR_WANT_WRITE:
      return TStep::WantWrite;
    default:
      Fail(result);
      return TStep::Failed;
  }
}

// Picks the most telling reason first: the certificate's verification result, then OpenSSL's
// queue, then errno. It must run before anything clears the queue.
void TTlsSession::Fail(int Result) {
  const long verified = SSL_get_verify_result(Ssl);
  if (verified != X509_V_OK) {
    FFailure = QString::fromLatin1(X509_verify_cert_error_string(verified));
  } else if (const QString reason = OpenSslReason(); !reason.isEmpty()) {
    FFailure = reason;
  } else if (Result == 0 || errno == 0) {
    FFailure = QStringLiteral("the server closed the connection during the handshake");
  } else {
    FFailure = QString::fromLocal8Bit(strerror(errno));
  }
  ERR_clear_error();
}

TTlsSession::TRead TTlsSession::Read(char* Buffer, qint64 MaxCount, qint64& Count, int& Error) {
  ERR_clear_error();
  size_t taken = 0;
  const int result = SSL_read_ex(Ssl, Buffer, static_cast<size_t>(MaxCount), &taken);
  // Zero unless bytes were read; Error is written only when Failed is returned.
  Count = static_cast<qint64>(taken);
  if (result == 1) return TRead::Bytes;
  const int kind = SSL_get_error(Ssl, result);
  // Saved at once, because later library calls may change errno.
  const int saved = errno;
  ERR_clear_error();
  switch (kind) {
    case SSL_ERROR_WANT_READ:
    // A read can also need to write, as TLS exchanges messages of its own; both count as waiting.
    case SSL_ERROR_WANT_WRITE:
      return TRead::Wait;
    // The server's TLS goodbye, or a bare close, which the option set in ContextFor makes look the
    // same.
    case SSL_ERROR_ZERO_RETURN:
      return TRead::Closed;
    case SSL_ERROR_SYSCALL:
      if (saved == EINTR || saved == EAGAIN) return TRead::Wait;
      Error = saved != 0 ? saved : ECONNRESET;
      return TRead::Failed;
    default:
      // Records that do not decrypt are a broken connection, never a page.
      Error = EPROTO;
      return TRead::Failed;
  }
}

bool TTlsSession::HasPending() const {
  // Counts bytes already taken from the socket but not yet handed out. Receive asks this because
  // the descriptor will not signal them again.
  return SSL_has_pending(Ssl) == 1;
}

bool TTlsSession::Write(const QByteArray& Bytes, int& Error) {
  qsizetype sent = 0;
  // A request fits the socket's send buffer, so waiting here is the rare case; it is bounded.
  for (int waits = 0; sent < Bytes.size();) {
    ERR_clear_error();
    size_t written = 0;
    // After a wait, sent is unchanged, so the retry passes the same pointer and length, as OpenSSL
    // requires.
    if (SSL_write_ex(Ssl, Bytes.constData() + sent, static_cast<size_t>(Bytes.size() - sent), &written) ==
        1) {
      sent += static_cast<qsizetype>(written);
      continue;
    }
    const int kind = SSL_get_error(Ssl, 0);
    const int saved = errno;
    ERR_clear_error();
    // At most 50 waits of up to 20 ms each, about one second for the whole call since the count is
    // not reset; the next one gives up with EPIPE.
    if ((kind != SSL_ERROR_WANT_READ && kind != SSL_ERROR_WANT_WRITE) || ++waits > 50) {
      Error = kind == SSL_ERROR_SYSCALL && saved != 0 ? saved : EPIPE;
      return false;
    }
    pollfd ready{Fd, static_cast<short>(kind == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    ::poll(&ready, 1, 20);
  }
  return true;
}
