#pragma once
// TLS on a connected non-blocking socket of ours: OpenSSL reads and writes the descriptor itself, and
// says when it must wait for the descriptor to become readable or writable. The chain is checked
// against the system's roots and an optional extra bundle, the name against the certificate; TLS 1.2
// is the oldest version spoken. No setting turns a check off.
#include <QByteArray>
#include <QString>

struct ssl_st;

class TTlsSession {
 public:
  enum class TStep { Done, WantRead, WantWrite, Failed };
  // What a read found: bytes, nothing yet, the peer's end, or a failure (Error holds the errno).
  enum class TRead { Bytes, Wait, Closed, Failed };

  // Throws std::runtime_error when the session cannot be set up (an extra bundle that does not load).
  TTlsSession(int Fd, const QString& ServerName, const QString& CAFile);
  ~TTlsSession();
  TTlsSession(const TTlsSession&) = delete;
  TTlsSession& operator=(const TTlsSession&) = delete;

  TStep Handshake();
  // Why the handshake failed, in OpenSSL's words ("certificate has expired", "hostname mismatch").
  const QString& Failure() const { return FFailure; }

  TRead Read(char* Buffer, qint64 MaxCount, qint64& Count, int& Error);
  // Bytes the session holds already decrypted or buffered, which no readable descriptor announces.
  bool HasPending() const;
  // Writes all of Bytes; false (Error set) when the connection failed.
  bool Write(const QByteArray& Bytes, int& Error);

 private:
  void Fail(int Result);

  int Fd;
  ssl_st* Ssl = nullptr;
  QString FFailure;
};
