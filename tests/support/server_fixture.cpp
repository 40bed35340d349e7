/*
 * Plays a web server whose behaviour a test picks by script, and supplies the waiting and the
 * canned answers around it. Accept numbers each connection by its place in Requests and gathers
 * its bytes; once the blank line is in, Serve chooses the response and the script decides how it
 * is sent. Everything runs on the test's own event loop, so nothing is answered until WaitFor or
 * another loop runs.
 */
#include "server_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// The bound is on EndlessSent, which counts for the whole server and not per connection: 512
// chunks of 8192 bytes.
constexpr qint64 EndlessLimit = 4 * 1024 * 1024;

void ResetConnection(QTcpSocket* Client) {
  // A zero linger makes the close send a reset instead of an orderly end.
  const linger hard{1, 0};
  setsockopt(static_cast<int>(Client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  Client->abort();
}

}  // namespace

TScriptedServer::TScriptedServer(TServerScript AScript, QByteArray AResponse, const QHostAddress& Address,
                                 quint16 Port)
    : Script(AScript), Response(std::move(AResponse)) {
  connect(&Server, &QTcpServer::newConnection, this, &TScriptedServer::Accept);
  Server.listen(Address, Port);
}

QString TScriptedServer::Url(const QString& Path) const {
  const QString host = Server.serverAddress().toString();
  return "http://" + (host.contains(':') ? "[" + host + "]" : host) + ":" + QString::number(Port()) + Path;
}

void TScriptedServer::Accept() {
  while (QTcpSocket* client = Server.nextPendingConnection()) {
    // The handlers keep an index, not a reference, because Requests may move its strings when
    // another connection is added.
    const int number = static_cast<int>(Requests.size());
    Requests.emplace_back();
    MostOpen = std::max(MostOpen, ++Open);
    connect(client, &QTcpSocket::disconnected, this, [this, client] {
      --Open;
      client->deleteLater();
    });
    // The client is not read here, so its entry in Requests stays empty.
    if (Script == TServerScript::Greet) {
      client->write(Response);
      client->disconnectFromHost();
      continue;
    }
    connect(client, &QTcpSocket::readyRead, this, [this, client, number] {
      Requests[number] += client->readAll();
      if (Requests[number].contains("\r\n\r\n")) Serve(client, number);
    });
  }
}

void TScriptedServer::Serve(QTcpSocket* Client, int Number) {
  // An empty prefix would match every request, so it means that no fixed answer is set.
  if (!Fixed.first.isEmpty() && Requests[Number].startsWith(Fixed.first)) {
    Client->write(Fixed.second);
    Client->disconnectFromHost();
    return;
  }
  // Respond comes first, then Responses, then Response. With three Responses, connection 5 gets
  // the one at index 2.
  const QByteArray response = Respond             ? Respond(Requests[Number])
                              : Responses.empty() ? Response
                                                  : Responses[std::min<size_t>(Number, Responses.size() - 1)];
  switch (Script) {
    case TServerScript::Answer:
      Client->write(response);
      Client->disconnectFromHost();
      break;
    case TServerScript::Trickle: {
      // The timer belongs to the client and goes with it, so a client that leaves early stops the
      // sending.
      auto* timer = new QTimer(Client);
      auto sent = std::make_shared<qsizetype>(0);
      connect(timer, &QTimer::timeout, Client, [Client, timer, sent, response] {
        if (*sent < response.size()) {
          Client->write(response.mid((*sent)++, 1));
          Client->flush();
        } else {
          timer->stop();
          Client->disconnectFromHost();
        }
      });
      timer->start(0);
      break;
    }
    case TServerScript::CloseUnanswered:
      Client->disconnectFromHost();
      break;
    case TServerScript::NeverAnswer:
      break;
    case TServerScript::ResetMidway:
      Client->write(response.left(response.size() / 2));
      Client->flush();
      // The pause gives the first half time to arrive, since a reset may discard data still on its
      // way.
      QTimer::singleShot(50, Client, [Client] { ResetConnection(Client); });
      break;
    case TServerScript::Greet:
      break;
    case TServerScript::Drip: {
      auto* timer = new QTimer(Client);
      auto sent = std::make_shared<qsizetype>(0);
      connect(timer, &QTimer::timeout, Client, [Client, sent, response] {
        // The position wraps round: with 3 bytes, the fourth tick sends byte 0 again. The response
        // must not be empty, as its size is the divisor.
        Client->write(response.mid((*sent)++ % response.size(), 1));
        Client->flush();
      });
      timer->start(5);
      break;
    }
    case TServerScript::Endless: {
      const QByteArray chunk(8192, 'x');
      auto more = [this, Client, chunk] {
        // A new chunk waits until the last has left the buffer, so a slow client does not make it
        // grow. At the limit the sending stops but the connection stays open.
        if (EndlessSent >= EndlessLimit || Client->bytesToWrite() > 0) return;
        Client->write(chunk);
        EndlessSent += chunk.size();
      };
      connect(Client, &QTcpSocket::bytesWritten, Client, more);
      // This write starts the chain: once it has gone out, bytesWritten calls more.
      Client->write("HTTP/1.0 200 OK\r\n\r\n");
      break;
    }
  }
}

TFullListener::TFullListener(const QHostAddress& Address, quint16 Port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  address.sin_addr.s_addr = htonl(Address.toIPv4Address());
  socklen_t length = sizeof address;
  Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Ready() stays false and Port() 0 when the address cannot be used.
  if (::bind(Fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(Fd, 0) != 0) return;
  ::getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &length);
  FPort = ntohs(address.sin_port);
  // Filler takes the one place in the queue and must stay connected for as long as the listener is
  // used.
  Filler.connectToHost(Address, FPort);
  FReady = Filler.waitForConnected(5000);
}

TFullListener::~TFullListener() {
  ::close(Fd);
}

bool HasIPv6Loopback() {
  static const bool has = [] {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
  }();
  return has;
}

bool WaitFor(const std::function<bool()>& Done, int LimitMs) {
  if (Done()) return true;
  const QDeadlineTimer deadline(LimitMs);
  QEventLoop loop;
  QTimer poll;
  // Done runs about every 2 ms and once more at the end, so it should be quick and change nothing.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (Done() || deadline.hasExpired()) loop.quit();
  });
  poll.start(2);
  loop.exec();
  return Done();
}

QByteArray HttpResponse(const QByteArray& Body, const QByteArray& Date, const QByteArray& Before,
                        const QByteArray& After) {
  // Before and After must be whole header lines with their line breaks. There is no
  // Content-Length, so the body ends when the connection closes.
  return "HTTP/1.0 200 OK\r\n" + Before + "Date: " + Date + "\r\n" + After +
         "Content-Type: text/html\r\n\r\n" + Body;
}

QByteArray VersionAnswer(const QByteArray& SocketPath) {
  return HttpResponse(R"({"Browser":"Chrome/120.0","Protocol-Version":"1.3",)"
                      R"("webSocketDebuggerUrl":"ws://127.0.0.1/)" +
                      SocketPath.mid(1) + "\"}");
}

void AnswerAsBrowser(TScriptedServer& Server, const QByteArray& SocketPath) {
  // The blank after the path keeps longer paths and queries from matching.
  Server.Fixed = {"GET /json/version ", VersionAnswer(SocketPath)};
}

quint16 ClosedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  // The system picks a free port, and the listener closes as the function returns.
  return server.serverPort();
}
