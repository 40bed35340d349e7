#pragma once
// A scripted HTTP server on 127.0.0.1 (or ::1) for retrieval tests: it records the request bytes of
// every connection and answers each as its script says.
#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <vector>

enum class TServerScript {
  Answer,           // send Response, then close
  Trickle,          // send Response one byte at a time, then close
  NeverAnswer,      // keep the connection open and silent
  CloseUnanswered,  // read the request, then close without sending a byte
  ResetMidway,      // send the first half of Response, then reset the connection
  Endless,          // keep sending until the client goes away (bounded by a few megabytes)
  Greet,            // send Response as soon as the client connects, before it says anything, then close
  Drip,             // send Response a byte at a time every few milliseconds, over and over, never closing
};

class TScriptedServer : public QObject {
  Q_OBJECT
 public:
  explicit TScriptedServer(TServerScript Script = TServerScript::Answer, QByteArray Response = {},
                           const QHostAddress& Address = QHostAddress::LocalHost, quint16 Port = 0);
  quint16 Port() const { return Server.serverPort(); }
  // The server's address and port, and Path.
  QString Url(const QString& Path = "/") const;

  TServerScript Script;
  QByteArray Response;
  std::vector<QByteArray> Responses;  // when set, connection n gets Responses[n], the last one after that
  // When set, the answer to each request, made from its bytes (name-based sites, say).
  std::function<QByteArray(const QByteArray& Request)> Respond;
  // A request that starts with Fixed.first gets Fixed.second at once, whatever the script says.
  std::pair<QByteArray, QByteArray> Fixed;
  std::vector<QByteArray> Requests;  // what each connection sent, in the order accepted
  int Open = 0;                      // connections not yet closed by either side
  int MostOpen = 0;
  qint64 EndlessSent = 0;

 private:
  void Accept();
  void Serve(QTcpSocket* Client, int Number);

  QTcpServer Server;
};

// A listener that never accepts, its queue already full: a connection to it is never made.
class TFullListener {
 public:
  explicit TFullListener(const QHostAddress& Address = QHostAddress::LocalHost, quint16 Port = 0);
  ~TFullListener();
  quint16 Port() const { return FPort; }
  bool Ready() const { return FReady; }  // listening, with the queue full

 private:
  int Fd = -1;
  quint16 FPort = 0;
  bool FReady = false;
  QTcpSocket Filler;
};

// A port on 127.0.0.1 that refuses connections.
quint16 ClosedPort();

// Whether this machine has an IPv6 loopback to listen on; the tests that need one are skipped without.
bool HasIPv6Loopback();

// Runs the event loop until Done holds or a generous limit passes; returns Done().
bool WaitFor(const std::function<bool()>& Done, int LimitMs = 10000);
// An HTTP response with a Date line and the body given.
QByteArray HttpResponse(const QByteArray& Body, const QByteArray& Date = "Mon, 16 Dec 1996 11:25:53 GMT",
                        const QByteArray& Before = "Server: test/1.0\r\n", const QByteArray& After = "");
// The /json/version answer of a browser's DevTools endpoint whose websocket has the path given.
QByteArray VersionAnswer(const QByteArray& SocketPath = "/devtools/browser/test-1");
// Makes the server answer /json/version as that endpoint, whatever its script does with other requests.
void AnswerAsBrowser(TScriptedServer& Server, const QByteArray& SocketPath = "/devtools/browser/test-1");
