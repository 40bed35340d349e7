/*
 * Makes a certificate authority with openssl and serves canned responses over TLS with its
 * certificates, next to a proxy that opens tunnels to local ports. The first TTlsServer triggers
 * the openssl run, and later ones reuse the same folder. Both servers add an entry to Requests
 * when they take a connection and remember its index, so entries follow the order of connections,
 * not of data. Connections are handled in Qt callbacks, so an event loop must run.
 */
#include "tls_fixture.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

// One key for every server certificate: names and dates are what the tests vary.
const char MakeAuthority[] = R"(set -e
key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 $key -keyout ca.key -out ca.pem -subj "/CN=Pagemole Test CA" -days 2 \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
openssl req $key -keyout leaf.key -out leaf.csr -subj /CN=localhost
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n' > good.ext
printf 'subjectAltName=DNS:other.example\n' > wrong.ext
printf 'subjectAltName=DNS:xn--bcher-kva.test\n' > idn.ext
openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -set_serial 2 -out good.pem -days 2 -extfile good.ext
openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -set_serial 3 -out wrong.pem -days 2 -extfile wrong.ext
openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -set_serial 4 -out idn.pem -days 2 -extfile idn.ext
mkdir db && : > db/index.txt && echo 05 > db/serial
printf '[ca]\ndefault_ca=test\n[test]\ndatabase=db/index.txt\nserial=db/serial\nnew_certs_dir=db\ndefault_md=sha256\npolicy=any\n[any]\ncommonName=supplied\n' > ca.cnf
openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in leaf.csr -out expired.pem -notext \
  -startdate 20200101000000Z -enddate 20200201000000Z -extfile good.ext
)";

}  // namespace

const TTestAuthority& TTestAuthority::Get() {
  // Built on the first call and shared afterwards. If the constructor throws, the next call tries
  // again.
  static const TTestAuthority authority;
  return authority;
}

TTestAuthority::TTestAuthority() {
  // Static, so the folder outlives the constructor and stays until the program ends.
  static QTemporaryDir dir;
  Folder = dir.path();
  QProcess shell;
  shell.setWorkingDirectory(Folder);
  shell.start("sh", {"-c", MakeAuthority});
  // The script's set -e stops it at the first openssl command that fails, and that exit code
  // arrives here. A shell that does not start or takes over 60 seconds counts as failure too.
  if (!shell.waitForFinished(60000) || shell.exitCode() != 0)
    throw std::runtime_error("openssl could not make the test authority: " +
                             shell.readAllStandardError().toStdString());
}

TTlsServer::TTlsServer(const char* Certificate, QByteArray AResponse, bool AOldOnly,
                       const QHostAddress& Address)
    : Response(std::move(AResponse)),
      CertificateFile(TTestAuthority::Get().Certificate(Certificate)),
      OldOnly(AOldOnly) {
  // Port 0 lets the system pick a free port, which Port() then reports.
  listen(Address, 0);
}

QString TTlsServer::Url(const QString& Host, const QString& Path) const {
  return "https://" + Host + ":" + QString::number(Port()) + Path;
}

void TTlsServer::incomingConnection(qintptr Descriptor) {
  auto* client = new QSslSocket(this);
  client->setSocketDescriptor(Descriptor);
  QFile key(TTestAuthority::Get().Key());
  key.open(QIODevice::ReadOnly);
  // The algorithm has to be named to match the elliptic curve key that the script makes.
  client->setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
  client->setLocalCertificate(QSslCertificate::fromPath(CertificateFile).value(0));
  if (OldOnly) {
    QSslConfiguration configuration = client->sslConfiguration();
    // Lifts Qt's own protocol choice so that the two options below can pin the range to TLS 1.0.
    // Security level 0 is needed because newer OpenSSL refuses that version at higher levels.
    configuration.setProtocol(QSsl::AnyProtocol);
    configuration.setBackendConfigurationOption("MinProtocol", "TLSv1");
    configuration.setBackendConfigurationOption("MaxProtocol", "TLSv1");
    configuration.setBackendConfigurationOption("CipherString", "DEFAULT@SECLEVEL=0");
    client->setSslConfiguration(configuration);
  }
  // The handler keeps an index, since a reference would dangle once the vector grows. The entry
  // exists before the handshake, so a client that rejects the certificate leaves an empty one.
  const size_t number = Requests.size();
  Requests.emplace_back();
  connect(client, &QSslSocket::disconnected, client, &QObject::deleteLater);
  connect(client, &QSslSocket::errorOccurred, client, [client] { client->abort(); });
  connect(client, &QSslSocket::readyRead, this, [this, client, number] {
    Requests[number] += client->readAll();
    // A request may arrive in pieces, so the response waits for the blank line that ends the
    // headers. A body is not waited for.
    if (!Requests[number].contains("\r\n\r\n")) return;
    client->write(Response);
    // Closes only after the pending response has been written.
    client->disconnectFromHost();
  });
  client->startServerEncryption();
}

TTunnelProxy::TTunnelProxy(QByteArray AAnswer) : Answer(std::move(AAnswer)) {
  connect(this, &QTcpServer::newConnection, this, &TTunnelProxy::Accept);
  listen(QHostAddress::LocalHost, 0);
}

void TTunnelProxy::Accept() {
  // One signal may stand for several waiting connections, so the queue is emptied.
  while (QTcpSocket* client = nextPendingConnection()) {
    const size_t number = Requests.size();
    Requests.emplace_back();
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QTcpSocket::readyRead, this, [this, client, number] {
      // Once the tunnel is up, this handler must leave the bytes to the relay handler below, or it
      // would swallow them.
      if (client->property("relay").isValid()) return;
      Requests[number] += client->readAll();
      const qsizetype end = Requests[number].indexOf("\r\n\r\n");
      if (end < 0) return;
      client->write(Answer);
      // A refused tunnel gets the answer and is then closed.
      if (!Answer.startsWith("HTTP/1.0 2") && !Answer.startsWith("HTTP/1.1 2")) {
        client->disconnectFromHost();
        return;
      }
      const QByteArray line = Requests[number].left(Requests[number].indexOf("\r\n"));
      // From "CONNECT localhost:8443 HTTP/1.1" the text after the last colon is "8443 HTTP/1.1",
      // and its first word gives port 8443.
      const quint16 port = line.mid(line.lastIndexOf(':') + 1).split(' ').value(0).toUShort();
      // As a child of client, the onward socket is deleted together with it.
      auto* server = new QTcpSocket(client);
      client->setProperty("relay", true);
      connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
      connect(client, &QTcpSocket::readyRead, server, [client, server] { server->write(client->readAll()); });
      // Either side closing also closes the other, after its pending bytes are sent.
      connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
      connect(client, &QTcpSocket::disconnected, server, [server] { server->disconnectFromHost(); });
      // The host name asked for is ignored, so a test can tunnel to any name and still reach a
      // local server.
      server->connectToHost(QHostAddress::LocalHost, port);
    });
  }
}
