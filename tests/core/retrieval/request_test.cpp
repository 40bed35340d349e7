#include "retrieval/request.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "model/kestitem.h"
#include "testsupport.h"

namespace {

struct TPathCase {
  const char* Path;
  bool Secure;
  const char* Host;
  int Port;  // 0: not a valid port
  const char* RequestPath;
};

}  // namespace

TEST(Request, PathsAreTakenApart) {
  TTestHome home;
  const TPathCase cases[] = {
      {"http://server/dir/page.html?x=1", false, "server", 80, "/dir/page.html?x=1"},
      {"hTTp://server/dir", false, "server", 80, "/dir"},
      {"HTTP://server:8080/", false, "server", 8080, "/"},
      {"server/a/b", false, "server", 80, "/a/b"},
      {"//server/a", false, "server", 80, "/a"},
      {"http://server", false, "server", 80, "/"},
      {"http://10.1.2.3/", false, "10.1.2.3", 80, "/"},
      {"http:///x", false, "", 80, "/x"},
      {"http://server:/x", false, "server", 80, "/x"},
      // The host ends where the path, the query or the fragment begins; the fragment is never sent.
      {"http://server?x=1", false, "server", 80, "/?x=1"},
      {"http://server:81#frag", false, "server", 81, "/"},
      {"http://user:pw@server?q#f", false, "server", 80, "/?q"},
      {"http://server/a?b#c/d", false, "server", 80, "/a?b"},
      {"http://[::1]:8080/a", false, "::1", 8080, "/a"},
      {"http://[2001:DB8::1]?x", false, "2001:DB8::1", 80, "/?x"},
      {"https://[::1]/", true, "::1", 443, "/"},
      {"http://Server/A", false, "Server", 80, "/A"},
      {"http://B\xFC"
       "cher.test/",
       false, "xn--bcher-kva.test", 80, "/"},
      // Only what no server takes as it stands is escaped: %XX and every other character stay as typed.
      {"http://server/a b\x01\x7f/c", false, "server", 80, "/a%20b%01%7F/c"},
      {"http://server/caf\xE9?q=\xFC", false, "server", 80, "/caf%C3%A9?q=%C3%BC"},
      {"http://server/%7Euser/a%2Fb%20c", false, "server", 80, "/%7Euser/a%2Fb%20c"},
      {"http://server/a;b=c/d:e@f!$&'()*+,?g=h&i=[j]", false, "server", 80,
       "/a;b=c/d:e@f!$&'()*+,?g=h&i=[j]"},
      {"http://server/\"<>\\^`{|}~", false, "server", 80, "/\"<>\\^`{|}~"},
      {"https://secure.example/a", true, "secure.example", 443, "/a"},
      {"HTTPS://secure.example:8443", true, "secure.example", 8443, "/"},
      {"http://user:pass@server:81/a@b", false, "server", 81, "/a@b"},
      {"https://me@secure.example/", true, "secure.example", 443, "/"},
      // Ports that are no port: never the low 16 bits of a number, never a quiet 80.
      {"http://server:abc/x", false, "server", 0, "/x"},
      {"http://server:80x/", false, "server", 0, "/"},
      {"http://server:0/", false, "server", 0, "/"},
      {"http://server:65535/", false, "server", 65535, "/"},
      {"http://server:65536/", false, "server", 0, "/"},
      {"http://server:70000/", false, "server", 0, "/"},
      {"http://server:99999999999999999999/", false, "server", 0, "/"},
      {"https:secure.example/a", true, "secure.example/a", 0, ""},
  };
  for (const TPathCase& c : cases) {
    SCOPED_TRACE(c.Path);
    TmyKestrineItem item(nullptr);
    item.Path = QString::fromLatin1(c.Path);
    const TAddress address = ParseAddress(item.Path);
    EXPECT_EQ(address.Secure, c.Secure);
    EXPECT_EQ(ExtractHost(&item), QString::fromLatin1(c.Host));
    EXPECT_EQ(ExtractPort(&item), c.Port);
    EXPECT_EQ(address.Valid(), c.Port != 0);
    if (address.Valid()) {
      EXPECT_EQ(ExtractURLPath(&item), QString::fromLatin1(c.RequestPath));
    }
  }
}

TEST(Request, ProxyAsksForThePathAsTypedUnlessTunnelling) {
  TTestHome home;
  Settings.hostHTTP = "proxyserver";
  TmyKestrineItem item(nullptr);
  item.Path = "server/a";
  EXPECT_EQ(ExtractURLPath(&item), "server/a");
  // Inside a tunnel the server itself is asked.
  item.Path = "https://server/a?q";
  EXPECT_EQ(ExtractURLPath(&item), "/a?q");
  // The address as typed, but as it may go on the wire: no fragment, the path escaped, the name in ASCII.
  const char* const typed[][2] = {
      {"http://[::1]:8080/a b#f", "http://[::1]:8080/a%20b"},
      {"http://user:pw@server?x=1#f", "http://user:pw@server?x=1"},
      {"HTTP://b\xFC"
       "cher.test:81/caf\xE9",
       "HTTP://xn--bcher-kva.test:81/caf%C3%A9"},
  };
  for (const auto& [path, asked] : typed) {
    item.Path = QString::fromLatin1(path);
    EXPECT_EQ(ExtractURLPath(&item), asked);
  }
}

TEST(Request, OnlyDigitsAndDotsMakeAnAddress) {
  EXPECT_TRUE(IsNumericAddress("10.1.2.3"));
  EXPECT_TRUE(IsNumericAddress("999.1"));  // not an address either, but never looked up by name
  EXPECT_FALSE(IsNumericAddress("3server"));
  EXPECT_FALSE(IsNumericAddress(".1.2.3.4"));
  EXPECT_FALSE(IsNumericAddress("127.0.0.1:8080"));
  EXPECT_FALSE(IsNumericAddress(""));
  EXPECT_TRUE(IsNumericAddress("::1"));
  EXPECT_TRUE(IsNumericAddress("2001:db8::1"));
  EXPECT_FALSE(IsNumericAddress("[::1]"));
  EXPECT_FALSE(IsNumericAddress("server:80"));
}

TEST(Request, EveryRequestNamesItsHostRightAfterTheRequestLine) {
  TTestHome home;
  struct TCase {
    const char* Path;
    const char* User;
    QByteArray Expected;
  };
  const TCase cases[] = {
      {"http://server/a", "", "GET /a HTTP/1.0\r\nHost: server\r\nUser-Agent: Pagemole/A51\r\n\r\n"},
      {"http://Server:8080/a", "",
       "GET /a HTTP/1.0\r\nHost: Server:8080\r\nUser-Agent: Pagemole/A51\r\n\r\n"},
      {"https://server/a", "", "GET /a HTTP/1.0\r\nHost: server\r\nUser-Agent: Pagemole/A51\r\n\r\n"},
      {"https://server:80/a", "", "GET /a HTTP/1.0\r\nHost: server:80\r\nUser-Agent: Pagemole/A51\r\n\r\n"},
      {"http://[::1]/a", "", "GET /a HTTP/1.0\r\nHost: [::1]\r\nUser-Agent: Pagemole/A51\r\n\r\n"},
      {"https://[2001:db8::1]:8443?x#y", "",
       "GET /?x HTTP/1.0\r\nHost: [2001:db8::1]:8443\r\nUser-Agent: Pagemole/A51\r\n\r\n"},
      {"http://b\xFC"
       "cher.test/",
       "", "GET / HTTP/1.0\r\nHost: xn--bcher-kva.test\r\nUser-Agent: Pagemole/A51\r\n\r\n"},
      {"http://server/a", "user",
       "GET /a HTTP/1.0\r\nHost: server\r\nUser-Agent: Pagemole/A51\r\nAuthorization: Basic "
       "dXNlcjo=\r\n\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    TmyKestrineItem item(nullptr);
    item.Path = QString::fromLatin1(c.Path);
    item.SetAccess(c.User, "");
    EXPECT_EQ(HTTPRequest(ParseAddress(item.Path), ExtractURLPath(&item), item.Access.get()), c.Expected);
    // A password without a user name sends nothing.
    item.SetAccess("", "secret");
    EXPECT_FALSE(HTTPRequest(ParseAddress(item.Path), "/", item.Access.get()).contains("Authorization"));
  }
  EXPECT_EQ(HTTPRequest(ParseAddress("http://s/"), "/", nullptr, "If-None-Match: \"x\"\r\n"),
            "GET / HTTP/1.0\r\nHost: s\r\nUser-Agent: Pagemole/A51\r\nIf-None-Match: \"x\"\r\n\r\n");
  EXPECT_EQ(
      ConnectRequest(ParseAddress("https://secure.example/a")),
      "CONNECT secure.example:443 HTTP/1.0\r\nHost: secure.example:443\r\nUser-Agent: Pagemole/A51\r\n\r\n");
  EXPECT_EQ(
      ConnectRequest(ParseAddress("https://[2001:db8::1]/a")),
      "CONNECT [2001:db8::1]:443 HTTP/1.0\r\nHost: [2001:db8::1]:443\r\nUser-Agent: Pagemole/A51\r\n\r\n");
}

TEST(Request, LongPathsAreSentWhole) {
  TTestHome home;
  TmyKestrineItem item(nullptr);
  item.SetAccess(QString(30, 'u'), QString(30, 'p'));
  const QString path = "/" + QString(254, 'x');
  const QByteArray request = HTTPRequest(ParseAddress("http://s" + path), path, item.Access.get());
  EXPECT_TRUE(request.startsWith("GET " + path.toLatin1() + " HTTP/1.0\r\n"));
  EXPECT_TRUE(request.endsWith("\r\n\r\n"));
  EXPECT_GT(request.size(), 255);
}
