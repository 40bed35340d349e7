// https retrievals over real TLS on 127.0.0.1, with a test authority made at run time.
#include "retrieval_fixture.h"
#include "tls_fixture.h"

namespace {

const QByteArray Page = HttpResponse("<p>secure</p>");

class SecureRetrievalTest : public RetrievalTest {
 protected:
  // Runs after the base class is set up, so the setting holds for the test. With it, certificates
  // issued by the test authority are accepted.
  SecureRetrievalTest() { Settings.CAFile = TTestAuthority::Get().CAFile(); }
};

}  // namespace

// Retrieves the same page under both names for this machine. The request inside the encrypted
// connection has the same form as a plain one: the bare path, the Host with its port, then the
// Authorization line.
TEST_F(SecureRetrievalTest, AGoodCertificateGivesThePageAndTheServerTheExactRequest) {
  TTlsServer server("good", Page);
  const QString port = QString::number(server.Port());
  // By name (SNI and the name checked) and by address (the address checked).
  for (const QString& host : {QString("localhost"), QString("127.0.0.1")}) {
    SCOPED_TRACE(host.toStdString());
    // One server takes both rounds, so the first request has to go before the count below.
    server.Requests.clear();
    TmyOutlineItem* item = AddItem(server.Url(host, "/a?b"));
    item->SetAccess("user", "pw");
    Retrieve(item);
    EXPECT_EQ(item->ResultCode, 0) << item->ResultReason.toStdString();
    EXPECT_EQ(item->Data, Page);
    ASSERT_EQ(server.Requests.size(), 1u);
    EXPECT_EQ(server.Requests[0],
              "GET /a?b HTTP/1.0\r\nHost: " + host.toLatin1() + ":" + port.toLatin1() +
                  "\r\nUser-Agent: Pagemole/A51\r\nAuthorization: Basic dXNlcjpwdw==\r\n\r\n");
    EXPECT_TRUE(Owner.Captions.contains(" Connected to " + host + "..."));
    EXPECT_EQ(Owner.Status.Caption(), " Closed connection.");
  }
}

// Every failure ends with the same code and text; only the reason differs. The old copy stays, the
// slot is given back and no box appears.
TEST_F(SecureRetrievalTest, FailedHandshakesAndCertificatesSayWhyAndStoreNothing) {
  struct TCase {
    const char* Name;
    const char* Certificate;  // nullptr: a plain server
    // False leaves the authority out of the settings. The "unknown issuer" row uses the good
    // certificate this way, so its failure comes from the missing authority alone.
    bool ExtraBundle;
    bool OldOnly;
    QByteArray Greeting;  // what a plain server sends before the handshake
    const char* Reason;   // empty: any reason, as long as there is one
  };
  const TCase cases[] = {
      {"expired", "expired", true, false, {}, "certificate has expired"},
      {"another name", "wrong", true, false, {}, "hostname mismatch"},
      {"unknown issuer", "good", false, false, {}, "unable to get local issuer certificate"},
      {"TLS 1.0 only", "good", true, true, {}, ""},
      {"garbage", nullptr, true, false, "HTTP/1.0 200 OK\r\n\r\nnot tls at all", ""},
      {"stops mid-handshake", nullptr, true, false, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Settings.CAFile = c.ExtraBundle ? TTestAuthority::Get().CAFile() : QString();
    // Just one of the two is made per case. Both are declared out here so that the server outlives
    // the retrieval.
    std::unique_ptr<TTlsServer> tls;
    std::unique_ptr<TScriptedServer> plain;
    quint16 port = 0;
    if (c.Certificate) {
      tls = std::make_unique<TTlsServer>(c.Certificate, Page, c.OldOnly);
      port = tls->Port();
    } else {
      plain = std::make_unique<TScriptedServer>(TServerScript::Greet, c.Greeting);
      port = plain->Port();
    }
    TmyOutlineItem* item = AddItem("https://localhost:" + QString::number(port) + "/");
    item->Data = "old copy";
    item->DataSize = 8;
    Retrieve(item);
    EXPECT_EQ(item->ResultCode, -101);
    EXPECT_EQ(RetrievalErrorText(TRetrievalOutcome::SecureFailed), "Secure connection failed.");
    EXPECT_FALSE(item->ResultReason.isEmpty());
    if (*c.Reason) {
      EXPECT_EQ(item->ResultReason, c.Reason);
    }
    EXPECT_EQ(item->Data, "old copy");
    EXPECT_EQ(Owner.Status.Caption(),
              " Secure connection failed. " + item->ResultReason + "    " + item->Path);
    EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
    if (tls) {
      // A connection may have been accepted, but not a byte of the request may have been sent
      // before the certificate was checked.
      for (const QByteArray& request : tls->Requests) EXPECT_TRUE(request.isEmpty());
    }
  }
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

// A plain page goes to the proxy as a GET with the item's path. A secure one first asks for a
// tunnel with CONNECT, and the TLS connection and the real request then run through it to the
// server.
TEST_F(SecureRetrievalTest, ThroughTheProxyATunnelCarriesTheRequest) {
  TTlsServer server("good", Page);
  TTunnelProxy proxy;
  Settings.hostHTTP = "127.0.0.1";
  Settings.portHTTP = static_cast<qint16>(proxy.Port());
  TmyOutlineItem* item = AddItem(server.Url("localhost", "/in?x"));
  item->SetAccess("user", "pw");
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, 0) << item->ResultReason.toStdString();
  EXPECT_EQ(item->Data, Page);
  const QByteArray authority = "localhost:" + QByteArray::number(server.Port());
  ASSERT_EQ(proxy.Requests.size(), 1u);
  // The proxy learns the host and port, never the path or the credentials.
  EXPECT_EQ(proxy.Requests[0], "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority +
                                   "\r\nUser-Agent: Pagemole/A51\r\n\r\n");
  ASSERT_EQ(server.Requests.size(), 1u);
  // Inside the tunnel the request is the same as without a proxy, with the bare path in the GET
  // line.
  EXPECT_EQ(server.Requests[0],
            "GET /in?x HTTP/1.0\r\nHost: " + authority +
                "\r\nUser-Agent: Pagemole/A51\r\nAuthorization: Basic dXNlcjpwdw==\r\n\r\n");
}

TEST_F(SecureRetrievalTest, AProxyThatRefusesTheTunnelEndsTheRetrieval) {
  // A clear refusal, an answer that is no HTTP status line, and 9000 bytes without a line end. The
  // last must not keep the client waiting for a header that never finishes.
  for (const QByteArray& answer : {QByteArray("HTTP/1.0 403 Forbidden\r\n\r\n"),
                                   QByteArray("nonsense\r\n\r\n"), QByteArray(9000, 'x')}) {
    TTunnelProxy proxy(answer);
    Settings.hostHTTP = "127.0.0.1";
    Settings.portHTTP = static_cast<qint16>(proxy.Port());
    // The name does not have to exist: it is passed to the proxy, and the proxy's answer decides
    // the result.
    TmyOutlineItem* item = AddItem("https://secure.example/");
    Retrieve(item);
    EXPECT_EQ(item->ResultCode, -103);
    EXPECT_EQ(Owner.Status.Caption(), " The proxy refused the connection.    https://secure.example/");
    EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  }
}

// The redirect crosses from plain to secure within a single retrieval. The item ends up with the
// second server's page, and RetrievedFrom names the address that delivered it.
TEST_F(SecureRetrievalTest, APlainPageMayRedirectToASecureOne) {
  TTlsServer secure("good", Page);
  TScriptedServer plain(TServerScript::Answer, "HTTP/1.0 301 Moved\r\nLocation: " +
                                                   secure.Url("localhost", "/s").toLatin1() + "\r\n\r\n");
  TmyOutlineItem* item = AddItem(plain.Url("/p"));
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, 0) << item->ResultReason.toStdString();
  EXPECT_EQ(item->Data, Page);
  EXPECT_EQ(item->RetrievedFrom, secure.Url("localhost", "/s"));
}

TEST_F(SecureRetrievalTest, AnInternationalNameIsTheServerNameAndTheNameChecked) {
  // Names under .test are reserved and not found by a real lookup, so every name is sent to this
  // machine.
  TClientSocket::OverrideLookup([](const QString&) { return QList<QHostAddress>{QHostAddress::LocalHost}; });
  TTlsServer server("idn", Page);
  TmyOutlineItem* item = AddItem(server.Url("b\u00fccher.test", "/"));
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, 0) << item->ResultReason.toStdString();
  ASSERT_EQ(server.Requests.size(), 1u);
  // The Host line carries the ASCII form of the name, not the letters that were typed.
  EXPECT_TRUE(server.Requests[0].startsWith(
      "GET / HTTP/1.0\r\nHost: xn--bcher-kva.test:" + QByteArray::number(server.Port()) + "\r\n"));
  // The name the client hello carries, as it goes over the wire.
  TScriptedServer hello(TServerScript::NeverAnswer);
  item = AddItem("https://b\u00fccher.test:" + QString::number(hello.Port()) + "/");
  RetrieveItem(item);
  // The message may come in pieces. Once ".test" is there, the part of the name before it has
  // arrived too.
  ASSERT_TRUE(WaitFor([&] { return !hello.Requests.empty() && hello.Requests[0].contains(".test"); }));
  EXPECT_TRUE(hello.Requests[0].contains("xn--bcher-kva.test"));
  // These are the UTF-8 bytes of the typed name, which must not go out beside the ASCII form.
  EXPECT_FALSE(hello.Requests[0].contains("b\xc3\xbc"));
  // This server never completes the handshake, so the retrieval would not end by itself.
  item->StopRetrieving();
}

TEST_F(SecureRetrievalTest, AnIPv6AddressIsTheAddressChecked) {
  if (!HasIPv6Loopback()) GTEST_SKIP() << "skipped: this machine has no IPv6 loopback";
  // The server listens on the IPv6 loopback address alone, so the page cannot come over IPv4.
  TTlsServer server("good", Page, false, QHostAddress::LocalHostIPv6);
  // The brackets keep the colons of the address apart from the one before the port, and they stay
  // in the Host line.
  TmyOutlineItem* item = AddItem(server.Url("[::1]", "/v6"));
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, 0) << item->ResultReason.toStdString();
  EXPECT_EQ(item->Data, Page);
  ASSERT_EQ(server.Requests.size(), 1u);
  EXPECT_TRUE(server.Requests[0].startsWith(
      "GET /v6 HTTP/1.0\r\nHost: [::1]:" + QByteArray::number(server.Port()) + "\r\n"));
}
