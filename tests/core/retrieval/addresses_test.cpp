// Addresses as people type them, over real sockets on 127.0.0.1 and ::1: IPv6 literals, names with
// several addresses, international names, paths that need escaping, and addresses that are no address.
#include "retrieval_fixture.h"

namespace {

// The whole request is compared byte for byte, so an extra header or a changed order fails the
// tests too.
QByteArray Expected(const QByteArray& Target, const QByteArray& HostLine) {
  return "GET " + Target + " HTTP/1.0\r\nHost: " + HostLine + "\r\nUser-Agent: Pagemole/A51\r\n\r\n";
}

// Pairs the end of a typed address with the request target it has to become.
struct TTypedCase {
  const char* Rest;  // what follows the host and port as typed
  const char* Target;
};

}  // namespace

TEST_F(RetrievalTest, EachAddressSendsItsExactRequest) {
  const TTypedCase cases[] = {
      {"?x=1", "/?x=1"},
      {"#frag", "/"},
      {"/a?b=c#frag", "/a?b=c"},
      {"/a b.html", "/a%20b.html"},
      {"/page/caf\u00e9", "/page/caf%C3%A9"},
      {"/%7Euser/a%20b", "/%7Euser/a%20b"},
      {"/a;b=c/d:e@f!$&'()*+,?g=h&i=[j]", "/a;b=c/d:e@f!$&'()*+,?g=h&i=[j]"},
  };
  TScriptedServer server(TServerScript::Answer, HttpResponse("page"));
  const QByteArray authority = "127.0.0.1:" + QByteArray::number(server.Port());
  for (const TTypedCase& c : cases) {
    SCOPED_TRACE(c.Rest);
    // Emptied for each case, so that the count of one below also shows that the address was asked
    // for just once.
    server.Requests.clear();
    TmyOutlineItem* item = AddItem("http://" + authority + QString::fromUtf8(c.Rest));
    Retrieve(item);
    EXPECT_EQ(item->ResultCode, 0) << item->ResultReason.toStdString();
    ASSERT_EQ(server.Requests.size(), 1u);
    EXPECT_EQ(server.Requests[0], Expected(c.Target, authority));
  }
}

TEST_F(RetrievalTest, AnIPv6AddressIsReachedOverIPv6) {
  if (!HasIPv6Loopback()) GTEST_SKIP() << "skipped: this machine has no IPv6 loopback";
  const QByteArray page = HttpResponse("<p>over IPv6</p>");
  TScriptedServer server(TServerScript::Answer, page, QHostAddress::LocalHostIPv6);
  // The brackets set the colons of the address apart from the one before the port. The Host line
  // keeps them, while the caption checked below names the bare ::1.
  const QByteArray authority = "[::1]:" + QByteArray::number(server.Port());
  for (const TTypedCase& c : {TTypedCase{"/page", "/page"}, TTypedCase{"?x=1#f", "/?x=1"}}) {
    SCOPED_TRACE(c.Rest);
    server.Requests.clear();
    TmyOutlineItem* item = AddItem("http://" + authority + c.Rest);
    Retrieve(item);
    EXPECT_EQ(item->ResultCode, 0) << item->ResultReason.toStdString();
    EXPECT_EQ(item->Data, page);
    ASSERT_EQ(server.Requests.size(), 1u);
    EXPECT_EQ(server.Requests[0], Expected(c.Target, authority));
    EXPECT_TRUE(Owner.Captions.contains(" Connected to ::1..."));
  }
}

TEST_F(RetrievalTest, ANamesAddressesAreTriedIPv4FirstUntilOneConnects) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("v4"));
  const quint16 port = server.Port();
  const QHostAddress refused("127.0.0.2");  // on the loopback, but nobody listens there
  // Listens on the same port as the IPv4 server, because the typed address has one port for
  // whichever address is tried. The different bodies tell which of the two answered. It stays null
  // on a machine without IPv6.
  std::unique_ptr<TScriptedServer> v6;
  if (HasIPv6Loopback())
    v6 = std::make_unique<TScriptedServer>(TServerScript::Answer, HttpResponse("v6"),
                                           QHostAddress::LocalHostIPv6, port);
  struct TCase {
    const char* Name;
    QList<QHostAddress> Addresses;
    bool NeedsIPv6;
    int ResultCode;
    const char* Served;  // the page's body, or the caption of the failure
  };
  // In the second case the lookup lists IPv6 first and the IPv4 server must still answer, so the
  // order of the lookup does not decide between the families. In the third, IPv6 gets its turn
  // after the IPv4 address has refused.
  const TCase cases[] = {
      {"a refused first address, a working second", {refused, QHostAddress::LocalHost}, false, 0, "v4"},
      {"IPv4 before IPv6", {QHostAddress::LocalHostIPv6, QHostAddress::LocalHost}, true, 0, "v4"},
      {"from a refused IPv4 address to IPv6", {refused, QHostAddress::LocalHostIPv6}, true, 0, "v6"},
      {"every address refused",
       {refused, QHostAddress("127.0.0.3")},
       false,
       -1,
       " Connect error 111 with two.test."},
      {"no address at all", {}, false, -100, " Could not open a connection to two.test."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.NeedsIPv6 && !v6) continue;
    QStringList asked;
    // The function refers to this round's case and list, so each round installs its own before it
    // retrieves.
    TClientSocket::OverrideLookup([&](const QString& Name) {
      asked << Name;
      return c.Addresses;
    });
    TmyOutlineItem* item = AddItem("http://two.test:" + QString::number(port) + "/");
    Retrieve(item);
    // One lookup serves the whole retrieval; moving on to a second address does not ask for the
    // name again.
    EXPECT_EQ(asked, QStringList("two.test"));
    EXPECT_EQ(item->ResultCode, c.ResultCode);
    if (c.ResultCode == 0) {
      // Data holds the whole answer with its header, so only its end is compared with the body.
      EXPECT_TRUE(item->Data.endsWith(c.Served));
    } else {
      // 111 is Linux's code for a refused connection. With no address there was no connect to
      // fail, hence the other result code and text.
      EXPECT_TRUE(Owner.Captions.contains(c.Served)) << Owner.Captions.join('|').toStdString();
    }
    // The slot has to come back after a failure as well as after a success, or later retrievals
    // would find fewer of them.
    EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  }
  if (!v6) GTEST_SKIP() << "skipped in part: this machine has no IPv6 loopback";
}

TEST_F(RetrievalTest, AConnectNotMadeInTimeMovesOnToTheNextAddress) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("second"));
  // Takes the server's port on another loopback address, so that one typed address fits both. A
  // connect to it stays pending instead of being refused, which leaves the timeout as the way on.
  const TFullListener silent(QHostAddress("127.0.0.2"), server.Port());
  ASSERT_TRUE(silent.Ready());
  TClientSocket::OverrideLookup([](const QString&) {
    return QList<QHostAddress>{QHostAddress("127.0.0.2"), QHostAddress::LocalHost};
  });
  Settings.TimeoutSeconds = 1;
  TmyOutlineItem* item = AddItem("http://slow.test:" + QString::number(server.Port()) + "/");
  RetrieveItem(item);
  // The clock may move only after the first connect has begun; otherwise its wait would start at
  // the later time and not run out.
  ASSERT_TRUE(WaitFor([&] { return Owner.Captions.contains(" Connecting to slow.test..."); }));
  EXPECT_TRUE(server.Requests.empty());
  // Two seconds pass the limit of one without a real wait. The second address still connects, so
  // the time spent on the first is not held against it.
  Home.Clock().AdvanceSeconds(2);
  ASSERT_TRUE(WaitFor([&] { return !item->Retrieving; }));
  EXPECT_EQ(item->ResultCode, 0);
  EXPECT_TRUE(item->Data.endsWith("second"));
  EXPECT_EQ(server.Requests.size(), 1u);
}

TEST_F(RetrievalTest, AnInternationalNameIsLookedUpAndNamedInASCII) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("page"));
  QStringList asked;
  TClientSocket::OverrideLookup([&](const QString& Name) {
    asked << Name;
    return QList<QHostAddress>{QHostAddress::LocalHost};
  });
  // The two parts are encoded differently: the host is put in lower case and becomes Punycode,
  // both for the lookup and in the Host line, while the path becomes percent-escaped UTF-8.
  TmyOutlineItem* item = AddItem("http://B\u00fccher.test:" + QString::number(server.Port()) + "/caf\u00e9");
  Retrieve(item);
  EXPECT_EQ(item->ResultCode, 0);
  EXPECT_EQ(asked, QStringList("xn--bcher-kva.test"));
  ASSERT_EQ(server.Requests.size(), 1u);
  EXPECT_EQ(server.Requests[0],
            Expected("/caf%C3%A9", "xn--bcher-kva.test:" + QByteArray::number(server.Port())));
}

TEST_F(RetrievalTest, AnAddressThatIsNoAddressSaysWhyAndSendsNothing) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("page"));
  const QString base = "http://127.0.0.1:" + QString::number(server.Port());
  // Each of the 4096 characters takes two bytes in UTF-8, and each byte becomes three as %XX: 4096
  // * 2 * 3 = 24576, and the slash makes 24577. The limit is held against this encoded length.
  const QString longPath = "/" + QString(4096, QChar(0x00e9));  // 8 KB of UTF-8
  struct TCase {
    QString Path;
    QString Reason;
  };
  const TCase cases[] = {
      {"http://[::1", "The IPv6 address \"[::1\" has no closing \"]\"."},
      {"http://[zz]/", "\"[zz]\" is no IPv6 address."},
      {"http://[::1]x/", "Only a port may follow the IPv6 address \"[::1]\"."},
      {"http://[::1]:99999/", "\"99999\" is no port from 1 to 65535."},
      {"http://b\u00fc\u00a0cher.test/", "IDNA refuses the host name \"b\u00fc\u00a0cher.test\"."},
      {base + longPath, "The path is 24577 bytes long once encoded; at most 8192 are sent."},
      {base + "/%zz", "\"%zz\" in the path is no %XX escape."},
      {base + "/a%4", "\"%4\" in the path is no %XX escape."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path.left(40).toStdString());
    TmyOutlineItem* item = AddItem(c.Path);
    Retrieve(item);
    // One code covers all these refusals, so the reason alone tells them apart.
    EXPECT_EQ(item->ResultCode, -102);
    EXPECT_EQ(item->ResultReason, c.Reason);
    EXPECT_EQ(Owner.Status.Caption(), " The address is not valid. " + c.Reason + "    " + c.Path);
    EXPECT_EQ(Owner.Retrieval.Scheduler->SlotsInUse(), 0);
  }
  // The cases built on base name a server that does listen, so its empty list shows that they were
  // refused before a request went out.
  EXPECT_TRUE(server.Requests.empty());
}
