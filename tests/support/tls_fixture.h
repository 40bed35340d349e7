#pragma once
// TLS for retrieval tests: a test authority whose keys and certificates the openssl command line makes
// at run time (never committed), and a TLS server on 127.0.0.1 that answers with those certificates,
// plus a proxy that grants or refuses tunnels.
#include <QByteArray>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <vector>

// Made once per test program in a temporary folder. Every server certificate is for the key Key().
class TTestAuthority {
 public:
  static const TTestAuthority& Get();
  QString CAFile() const { return Folder + "/ca.pem"; }
  QString Key() const { return Folder + "/leaf.key"; }
  // "good" (localhost, 127.0.0.1 and ::1), "wrong" (other.example only), "expired" (good names, 2020),
  // "idn" (xn--bcher-kva.test, the ASCII form of bücher.test).
  QString Certificate(const char* Name) const { return Folder + "/" + Name + ".pem"; }

 private:
  TTestAuthority();
  QString Folder;
};

class TTlsServer : public QTcpServer {
  Q_OBJECT
 public:
  // With OldOnly the server speaks TLS 1.0 and nothing newer.
  explicit TTlsServer(const char* Certificate, QByteArray Response, bool OldOnly = false,
                      const QHostAddress& Address = QHostAddress::LocalHost);
  quint16 Port() const { return serverPort(); }
  QString Url(const QString& Host = "127.0.0.1", const QString& Path = "/") const;

  QByteArray Response;
  std::vector<QByteArray> Requests;  // what each connection sent once decrypted

 protected:
  void incomingConnection(qintptr Descriptor) override;

 private:
  QString CertificateFile;
  bool OldOnly;
};

// A proxy that answers CONNECT with Answer; a 2xx answer is followed by relaying bytes both ways to
// 127.0.0.1 at the port asked for.
class TTunnelProxy : public QTcpServer {
  Q_OBJECT
 public:
  explicit TTunnelProxy(QByteArray Answer = "HTTP/1.0 200 Connection established\r\n\r\n");
  quint16 Port() const { return serverPort(); }
  QByteArray Answer;
  std::vector<QByteArray> Requests;  // each tunnel request, up to its blank line

 private:
  void Accept();
};
