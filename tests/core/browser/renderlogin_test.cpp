// Logged-in rendering with Debian's chromium: a log-in page of our own on 127.0.0.1 sets a session
// cookie on a form post, and shows its private text only with it. The log-in window is driven over its
// pipe, started headless since the tests have no screen. The kept cookie file's bad cases need no
// browser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/httpstatus.h"
#include "app/settings.h"
#include "browser/devtoolssession.h"
#include "browser/launchbrowser.h"
#include "browser/loginwindow.h"
#include "browser/renderbrowser.h"
#include "browser/renderer.h"
#include "browser/renderjar.h"
#include "render_fixture.h"
#include "server_fixture.h"
#include "testsupport.h"

namespace {

const QByteArray PrivateText = "the balance of account 42";
// The tests also search the kept cookie file for this value, to see that the log-in has reached
// the disk.
const QByteArray Token = "s3cr3t-7f1c";

// GET /login: the form; POST /login: the session cookie, with neither Expires nor Max-Age, and on to
// /private, which shows its text only to a request that sends the cookie.
class TLogInSite : public QObject {
 public:
  TLogInSite() {
    connect(&Server, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so all of them are taken.
      while (QTcpSocket* client = Server.nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { Read(client); });
      }
    });
    // Port 0 lets the system choose a free one, which Url reads back. Addresses can therefore be
    // made only after this call.
    Server.listen(QHostAddress::LocalHost, 0);
  }
  QString Url(const QByteArray& Path) const {
    return "http://127.0.0.1:" + QString::number(Server.serverPort()) + QString::fromUtf8(Path);
  }
  // Counts the form posts, so a test can tell that the log-in happened once and that later pages
  // came from the kept cookie.
  int Posts = 0;

 private:
  // Called for every piece that arrives. It gathers the pieces for each connection and answers
  // only when the head and the announced body are complete.
  void Read(QTcpSocket* Client) {
    QByteArray& request = Requests[Client];
    request += Client->readAll();
    const qsizetype end = request.indexOf("\r\n\r\n");
    // With the head's end at 100 and the body user=me, 7 bytes long, 100 + 4 + 7 = 111 bytes are
    // needed. Without a Content-Length the value is 0, so a GET is complete at its blank line.
    if (end < 0 || request.size() < end + 4 + HeaderValue(request.left(end + 2), "Content-Length").toInt())
      return;
    // Copied with the last header's line end, before the entry is removed: from then on the
    // reference to the gathered bytes is no longer valid.
    const QByteArray head = request.left(end + 2);
    Requests.remove(Client);
    const QByteArray line = head.left(head.indexOf("\r\n"));
    QByteArray answer;
    if (line.startsWith("POST /login ")) {
      ++Posts;
      // A 303 makes the browser fetch /private with GET, so the page after the form is the first
      // one to need the cookie.
      answer = "HTTP/1.1 303 See Other\r\nSet-Cookie: session=" + Token +
               "; Path=/; HttpOnly\r\nLocation: /private\r\nContent-Length: 0\r\n\r\n";
    } else if (line.startsWith("GET /login ")) {
      answer = Page("<form method=\"post\" action=\"/login\"><input name=\"user\" value=\"me\"></form>");
    } else {
      // The Cookie header may hold several cookies in one line, so the pair is searched for and
      // not compared with the whole.
      const bool in = HeaderValue(head, "Cookie").contains("session=" + Token);
      answer = Page(in ? "<p>" + PrivateText + "</p>" : QByteArray("<p>please log in</p>"));
    }
    Client->write(answer);
    // The socket closes only after the bytes still waiting have been written, so the answer is not
    // cut off.
    Client->disconnectFromHost();
  }
  static QByteArray Page(const QByteArray& Body) {
    const QByteArray page = "<!doctype html><html><body>" + Body + "</body></html>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(page.size()) + "\r\n\r\n" + page;
  }

  QTcpServer Server;
  QHash<QTcpSocket*, QByteArray> Requests;
};

// Reads the file itself and not through TCookieJar, so the tests see what is on disk. Bytes that
// do not parse give an empty array.
QJsonArray CookiesInFile() {
  return QJsonDocument::fromJson(ReadFileBytes(TCookieJar::FileName())).object().value("cookies").toArray();
}

QJsonObject Cookie(const QString& Name, const QString& Domain) {
  return {{"name", Name}, {"value", "v"}, {"domain", Domain}, {"path", "/"}, {"expires", 2000000000.0}};
}

// Cookies for 10,000 hosts of their own, as the jar keeps them, and the log-in's own after them: chromium
// keeps the last 3,000 or so of those it is handed.
QByteArray LargeJar(const QJsonObject& Last) {
  // Every cookie has its own name and host, c0 at h0.test and so on, so none replaces another.
  // With the last one there are 10001.
  QJsonArray cookies;
  for (int i = 0; i < 10000; ++i)
    cookies.append(Cookie(QStringLiteral("c%1").arg(i), QStringLiteral("h%1.test").arg(i)));
  cookies.append(Last);
  return CookieJarBytes(cookies);
}

mode_t ModeOf(const QString& FileName) {
  struct stat info {};
  // Keeps the nine permission bits. A file that can't be looked at gives 0, which never equals the
  // expected 0600.
  return stat(QFile::encodeName(FileName).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class RenderLogInTest : public TSharedBrowserTest {
 protected:
  static void SetUpTestSuite() {
    StartSharedBrowser([](TPageServer& Pages) { Pages.Page("/written", WrittenPage); });
    LogInSite = new TLogInSite();
  }
  static void TearDownTestSuite() {
    delete LogInSite;
    StopSharedBrowser();
  }
  // Some tests here count the dialogs shown, one expecting none and another exactly one, so those
  // of earlier tests are dropped first.
  void SetUp() override {
    TSharedBrowserTest::SetUp();
    Home->Dialogs().Shown.clear();
  }
  // A failure comes back as text as well, so the message of PrivatePageHolds tells why there was
  // no page.
  static QByteArray RenderPrivatePage() {
    const std::optional<TRenderResult> result = RenderAndWait(*Shared, {LogInSite->Url("/private"), {}});
    if (!result) return "no answer";
    return result->Outcome == TRenderOutcome::Rendered ? BodyOf(result->Response)
                                                       : "not rendered: " + result->Reason.toUtf8();
  }
  static testing::AssertionResult PrivatePageHolds(const QByteArray& Text) {
    const QByteArray page = RenderPrivatePage();
    if (page.contains(Text)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the page: " << page.constData();
  }
  // A restart of the program's renderer: a new browser, and the kept cookies read from their file.
  static void RestartRenderer() {
    // The old renderer goes first, with its browser, because both use the same profile and two
    // browsers can't share one.
    delete Shared;
    Shared = new TRenderer();
  }
  // Fills in the log-in window's form as a user would, and closes the window once it has logged in.
  static void LogInThroughTheWindow() {
    // An ASSERT that fails in this function returns from it alone; the test that called it goes
    // on.
    ASSERT_TRUE(Shared->LogIn(LogInSite->Url("/login"), TRenderWindow::Headless));
    // The window holds the profile alone.
    EXPECT_FALSE(Shared->BrowserRunning());
    EXPECT_FALSE(Shared->HasRoom());
    // Belongs to the open window, so it is not used after the window has been closed below.
    TDevToolsSession& browser = Shared->LogInWindow()->Session();
    QString target;
    // The window's page may not be there yet when the browser first answers, so the targets are
    // asked for until one shows the log-in address.
    ASSERT_TRUE(WaitFor([&] {
      for (const QJsonValue& info :
           AskAndWait(browser, "Target.getTargets", {}).Result.value("targetInfos").toArray())
        if (info["type"] == "page" && info["url"].toString().endsWith("/login"))
          target = info["targetId"].toString();
      return !target.isEmpty();
    }));
    // With flatten, the page's messages go over the same pipe and are told apart by this session
    // id, which evaluate passes on.
    const QString page =
        AskAndWait(browser, "Target.attachToTarget", {{"targetId", target}, {"flatten", true}})
            .Result.value("sessionId")
            .toString();
    // returnByValue brings the value itself and not a handle to it. An answer with an error has no
    // value, which reads as false and lets the wait below go on.
    const auto evaluate = [&](const QString& Expression) {
      return AskAndWait(browser, "Runtime.evaluate", {{"expression", Expression}, {"returnByValue", true}},
                        page)
          .Result.value("result")
          .toObject()
          .value("value");
    };
    ASSERT_TRUE(WaitFor([&] { return evaluate("document.forms.length == 1").toBool(); }));
    // Submitting at once could replace the page before it had answered this command. The timer
    // lets the answer go out first.
    evaluate("setTimeout(() => document.forms[0].submit(), 0); true");
    // The window is still open here, so the cookies have to be kept while it runs and not just
    // when it closes.
    ASSERT_TRUE(WaitFor([] { return ReadFileBytes(TCookieJar::FileName()).contains(Token); }));
    bool closed = false;
    QObject::connect(Shared, &TRenderer::LogInClosed, LogInSite, [&closed] { closed = true; });
    // The signal must have come by the time this returns, since the flag is checked right after
    // it.
    ASSERT_TRUE(CloseLogInWindow(*Shared));
    EXPECT_TRUE(closed);
    QObject::disconnect(Shared, &TRenderer::LogInClosed, LogInSite, nullptr);
  }

  static inline TLogInSite* LogInSite = nullptr;
};

TEST_F(RenderLogInTest, TheWindowsSessionCookieReachesEveryLaterRenderUntilForgotten) {
  EXPECT_TRUE(PrivatePageHolds("please log in"));
  std::optional<TRenderResult> cut;
  // A render in progress when the window opens. It has to be told of its end, since the window
  // needs the profile for itself.
  Shared->Render({Site->Url("/hang"), {}}, [&cut](const TRenderResult& Result) { cut = Result; });
  ASSERT_TRUE(WaitFor([] { return Site->OpenHung == 1; }));
  LogInThroughTheWindow();
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->Outcome, TRenderOutcome::BrowserStopped);
  EXPECT_EQ(cut->Reason, "it made way for the log-in window");
  EXPECT_EQ(LogInSite->Posts, 1);
  EXPECT_EQ(ModeOf(TCookieJar::FileName()), 0600u);
  const QJsonArray kept = CookiesInFile();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept[0]["name"], "session");
  // A session cookie has no expiry. With one made up for it, it would turn into a lasting cookie
  // when handed back to a browser.
  EXPECT_FALSE(kept[0].toObject().contains("expires"));

  EXPECT_TRUE(PrivatePageHolds(PrivateText));
  // A session cookie does not outlive its browser, so after this restart the private page can only
  // come from the kept file.
  RestartRenderer();
  EXPECT_TRUE(PrivatePageHolds(PrivateText));
  // The browser that runs lets go of them too.
  ASSERT_TRUE(Shared->BrowserRunning());
  Shared->ForgetLogIns();
  EXPECT_FALSE(QFile::exists(TCookieJar::FileName()));
  EXPECT_TRUE(PrivatePageHolds("please log in"));
  // Neither the profile nor a file may bring the log-in back in a new browser.
  RestartRenderer();
  EXPECT_TRUE(PrivatePageHolds("please log in"));
  EXPECT_TRUE(Home->Dialogs().Shown.empty());
}

TEST_F(RenderLogInTest, AJarOfTenThousandCookiesIsHandedToTheBrowserAndAJarOthersMayReadIsNot) {
  const QJsonObject session{{"name", "session"},
                            {"value", QString(Token)},
                            {"domain", "127.0.0.1"},
                            {"path", "/"},
                            {"httpOnly", true}};
  WriteFileBytes(TCookieJar::FileName(), LargeJar(session));
  // The owner alone may read it, otherwise the jar would be refused before its size mattered.
  ASSERT_TRUE(QFile::setPermissions(TCookieJar::FileName(), QFile::ReadOwner | QFile::WriteOwner));
  // The jar is read at the first render, so a file written by hand is noticed only by a new
  // renderer.
  RestartRenderer();
  // The session cookie is the last of 10001, so the private text shows that the end of the jar
  // reached the browser.
  EXPECT_TRUE(PrivatePageHolds(PrivateText));

  // Told once, whatever the number of renders; the file stays for the user to look at.
  Shared->ForgetLogIns();
  WriteFileBytes(TCookieJar::FileName(), LargeJar(session));
  QFile::setPermissions(TCookieJar::FileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
  RestartRenderer();
  EXPECT_TRUE(PrivatePageHolds("please log in"));
  EXPECT_TRUE(PrivatePageHolds("please log in"));
  const QStringList told = Home->Dialogs().Texts();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains("other users may open it")) << told[0].toStdString();
  // The profile folder is shared with the other tests of the suite, so the log-in must not outlive
  // this one.
  Shared->ForgetLogIns();
}

// The file is read at the first render and then held: each case is a new jar, as at a restart.
TEST(CookieJarFile, ABadFileGivesNoCookiesAndItsReasonOnce) {
  TTestHome home;
  ASSERT_TRUE(MakePrivateFolder(RenderProfileFolder()));
  const QString file = TCookieJar::FileName();
  // The cases about mode and owner use these sound bytes unchanged, so the content can't be what
  // gets them refused.
  const QByteArray good = CookieJarBytes({Cookie("a", "example.test")});
  struct TCase {
    const char* Reason;
    QByteArray Bytes;
    QFile::Permissions Mode;
    bool OtherOwner;
  };
  const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
  // The third case is valid JSON with the right marker, but its cookie's name is a number. The
  // last one is a single byte over the limit.
  const TCase cases[] = {
      {"it is cut short", good.left(good.size() / 2), own, false},
      {"it holds no cookies of ours", "\x89PNG\r\n\x1a\n garbage", own, false},
      {"it holds no cookies of ours", R"({"pagemole-login-cookies":1,"cookies":[{"name":5}]})", own, false},
      {"other users may open it", good, own | QFile::ReadOther | QFile::ReadGroup, false},
      {"it belongs to another user", good, own, true},
      {"it is larger than 16 MB", QByteArray(MostJarBytes + 1, ' '), own, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Reason);
    // Writing over the old file could keep its mode and its owner from the case before.
    QFile::remove(file);
    WriteFileBytes(file, c.Bytes);
    QFile::setPermissions(file, c.Mode);
    // Only root can give a file to another user. Elsewhere this one case is left out with a note,
    // and the loop goes on.
    if (c.OtherOwner && (geteuid() != 0 || chown(QFile::encodeName(file).constData(), 65534, 65534) != 0)) {
      GTEST_LOG_(INFO) << "no other owner can be given here";
      continue;
    }
    TCookieJar jar;
    EXPECT_TRUE(jar.Cookies().isEmpty());
    // Taking the reason also clears it, so the second call below finds nothing and a user is told
    // once.
    const std::optional<QString> refusal = jar.TakeRefusal();
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(file) && refusal->contains(QString(c.Reason) + ". "))
        << refusal->toStdString();
    EXPECT_FALSE(jar.TakeRefusal());
    // A refused file is left as it was, byte for byte.
    EXPECT_EQ(ReadFileBytes(file), c.Bytes);
  }
  QFile::remove(file);
  WriteFileBytes(file, LargeJar(Cookie("x", "example.test")));
  QFile::setPermissions(file, own);
  TCookieJar large;
  // A large file within the limit is read whole: 10000 cookies and the one added after them.
  EXPECT_EQ(large.Cookies().size(), 10001);
  EXPECT_FALSE(large.TakeRefusal());
}

TEST(CookieJarFile, KeptCookiesReplaceTheFileForTheUserAloneAndReadBackAsTheBrowserTakesThem) {
  TTestHome home;
  ASSERT_TRUE(MakePrivateFolder(RenderProfileFolder()));
  // One that was open to others is replaced by one that is not.
  WriteFileBytes(TCookieJar::FileName(), "old");
  QFile::setPermissions(TCookieJar::FileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
  // Shaped as the browser reports a session cookie: an expiry of -1, a session mark and a size,
  // here 8 for the 7 letters of the name and 1 of the value.
  QJsonObject session = Cookie("session", "127.0.0.1");
  session.insert("expires", -1);
  session.insert("session", true);
  session.insert("size", 8);
  QJsonObject lasting = Cookie("lasting", "127.0.0.1");
  lasting.insert("session", false);
  TCookieJar jar;
  // The result is false when the cookies were kept.
  EXPECT_FALSE(jar.Keep({session, lasting}));
  EXPECT_EQ(ModeOf(TCookieJar::FileName()), 0600u);
  // A second jar, so the cookies must come from the file and not from what the first one holds in
  // memory.
  TCookieJar again;
  const QJsonArray read = again.Cookies();
  ASSERT_EQ(read.size(), 2);
  // -1 would be taken for an expiry long past.
  EXPECT_FALSE(read[0].toObject().contains("expires"));
  // The size is something the browser reports and does not take back when cookies are set.
  EXPECT_FALSE(read[0].toObject().contains("size"));
  EXPECT_EQ(read[1]["expires"], 2000000000.0);
  EXPECT_FALSE(again.TakeRefusal());
}

}  // namespace
