#include "retrieval/request.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "model/kestitem.h"
#include "testsupport.h"

namespace {

struct TPathCase {
  const char* Path;
  const char* Host;
  quint16 Port;
  const char* RequestPath;
};

}  // namespace

TEST(Request, PathsAreTakenApart) {
  TTestHome home;
  const TPathCase cases[] = {
      {"http://server/dir/page.html?x=1", "server", 80, "/dir/page.html?x=1"},
      {"hTTp://server/dir", "server", 80, "/dir"},
      {"HTTP://server:8080/", "server", 8080, "/"},
      {"server/a/b", "server", 80, "/a/b"},
      {"//server/a", "server", 80, "/a"},
      {"http://server", "server", 80, "/"},
      {"http://server:abc/x", "server", 80, "/x"},
      {"http://10.1.2.3/", "10.1.2.3", 80, "/"},
      {"http:///x", "", 80, "/x"},
      {"http://server:0/", "server", 0, "/"},
      {"http://server:65616/", "server", 80, "/"},  // the low 16 bits
      {"http://server:99999999999999999999/", "server", 80, "/"},
      {"http://server/a b\x01/c", "server", 80, "/a b\x01/c"},
  };
  for (const TPathCase& c : cases) {
    TmyKestrineItem item(nullptr);
    item.Path = QString::fromLatin1(c.Path);
    EXPECT_EQ(ExtractHost(&item), QString::fromLatin1(c.Host)) << c.Path;
    EXPECT_EQ(ExtractPort(&item), c.Port) << c.Path;
    EXPECT_EQ(ExtractURLPath(&item), QString::fromLatin1(c.RequestPath)) << c.Path;
  }
}

TEST(Request, ProxyAsksForThePathAsTyped) {
  TTestHome home;
  Settings.hostHTTP = "proxyserver";
  TmyKestrineItem item(nullptr);
  item.Path = "server/a";
  EXPECT_EQ(ExtractURLPath(&item), "server/a");
}

TEST(Request, OnlyDigitsAndDotsMakeAnAddress) {
  EXPECT_TRUE(IsNumericAddress("10.1.2.3"));
  EXPECT_TRUE(IsNumericAddress("999.1"));  // not an address either, but never looked up by name
  EXPECT_FALSE(IsNumericAddress("3server"));
  EXPECT_FALSE(IsNumericAddress(".1.2.3.4"));
  EXPECT_FALSE(IsNumericAddress("127.0.0.1:8080"));
  EXPECT_FALSE(IsNumericAddress(""));
}

TEST(Request, CredentialsAddOneAuthorizationLine) {
  TTestHome home;
  TmyKestrineItem item(nullptr);
  EXPECT_EQ(HTTPRequest(&item, "/a"), "GET /a HTTP/1.0\r\nUser-Agent: Pagemole/A51\r\n\r\n");
  item.SetAccess("user", "");
  EXPECT_EQ(HTTPRequest(&item, "/a"),
            "GET /a HTTP/1.0\r\nUser-Agent: Pagemole/A51\r\nAuthorization: Basic dXNlcjo=\r\n\r\n");
  item.SetAccess("", "secret");
  EXPECT_EQ(HTTPRequest(&item, "/a"), "GET /a HTTP/1.0\r\nUser-Agent: Pagemole/A51\r\n\r\n");
}

TEST(Request, LongPathsAreSentWhole) {
  TTestHome home;
  TmyKestrineItem item(nullptr);
  item.SetAccess(QString(30, 'u'), QString(30, 'p'));
  const QString path = "/" + QString(254, 'x');
  const QByteArray request = HTTPRequest(&item, path);
  EXPECT_TRUE(request.startsWith("GET " + path.toLatin1() + " HTTP/1.0\r\n"));
  EXPECT_TRUE(request.endsWith("\r\n\r\n"));
  EXPECT_GT(request.size(), 255);
}
