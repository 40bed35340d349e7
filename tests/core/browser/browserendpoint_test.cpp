/*
 * Checks how the program tells its own browser's DevTools endpoint from anything else that may
 * hold the port. The parser of the port file is tested by itself first. The fixture then sets up a
 * browser profile with a lock link and a port file, and a scripted server whose port goes into
 * that file or into Settings.DebugPort. FindEndpoint gives its verdict as a Port, where 0 means
 * that nothing counts, and as a Problem text. The last test follows such a verdict through
 * TBrowserLink to the dialogs and the browser that gets started.
 */
#include "browser/browserendpoint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include "app/settings.h"
#include "browser/browserlink.h"
#include "browser/devtools.h"
#include "browser/launchbrowser.h"
#include "browser_fixture.h"
#include "model/kestitem.h"
#include "outline_fixture.h"
#include "server_fixture.h"

namespace {

TEST(ParseActivePort, TakesAPortAndABrowserSocketPathOnly) {
  const auto active = ParseActivePort("41235\n/devtools/browser/5e1c-77\n");
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(active->Port, 41235);
  EXPECT_EQ(active->SocketPath, "/devtools/browser/5e1c-77");
  // Each input breaks one rule: both lines must be there and nothing after them, the path must be
  // a browser socket, and the port must lie in 1 to 65535. 70000 has to be refused as a number,
  // since cut to 16 bits it would pass for port 4464.
  for (const QByteArray& garbage :
       {QByteArray(""), QByteArray("41235\n"), QByteArray("0\n/devtools/browser/x"),
        QByteArray("70000\n/devtools/browser/x"), QByteArray("port\n/devtools/browser/x"),
        QByteArray("41235\n/json/list"), QByteArray("41235\n/devtools/browser/x\nmore"),
        QByteArray("\x7f"
                   "ELF\x02\x01")})
    EXPECT_FALSE(ParseActivePort(garbage).has_value()) << garbage.constData();
}

// The program's own profile with a browser lock and a port file, as chromium leaves them.
class OwnProfileTest : public testing::Test {
 protected:
  // With the debug port closed, only the profile's port file can lead FindEndpoint to a server.
  // The folder has to exist before Lock and ActivePort put anything into it.
  void SetUp() override {
    Settings.DebugPort = ClosedPort();
    MakePrivateFolder(BrowserProfileFolder());
  }
  // The lock is a symbolic link whose target is mere text, host name and process id: on host "box"
  // process 42 gives "box-42". QFile::link does not replace an existing name, so the old lock goes
  // first.
  void Lock(qint64 Pid) {
    QFile::remove(Profile("SingletonLock"));
    QFile::link(QSysInfo::machineHostName() + QString("-%1").arg(Pid), Profile("SingletonLock"));
  }
  // Writes no newline after the path, so the port file has to be understood without one too.
  void ActivePort(quint16 Port, const QByteArray& SocketPath) {
    WriteFileBytes(Profile("DevToolsActivePort"), QByteArray::number(Port) + '\n' + SocketPath);
  }
  QString Profile(const QString& Name) { return BrowserProfileFolder() + '/' + Name; }

  TTestHome Home;
  TScriptedServer Endpoint{TServerScript::Answer, HttpResponse("[]")};
};

TEST_F(OwnProfileTest, TheOwnBrowserCountsOnlyWhileItsLockNamesARunningProcessAndItsSocketMatches) {
  AnswerAsBrowser(Endpoint, "/devtools/browser/ours");
  ActivePort(Endpoint.Port(), "/devtools/browser/ours");
  EXPECT_FALSE(OwnBrowserRuns());  // no lock at all
  EXPECT_EQ(FindEndpoint().Port, 0);

  // A killed browser leaves its lock and its port file behind.
  Lock(999999999);
  // Linux hands out no process id above 4194304, so this lock can name no running process.
  EXPECT_FALSE(OwnBrowserRuns());
  EXPECT_EQ(FindEndpoint().Port, 0);
  EXPECT_TRUE(FindEndpoint().Problem.isEmpty());
  QFile::remove(Profile("SingletonLock"));
  // The process id is a live one here and only the host name is wrong, so the id alone must not be
  // enough.
  QFile::link("some-other-host-" + QString::number(QCoreApplication::applicationPid()),
              Profile("SingletonLock"));
  EXPECT_FALSE(OwnBrowserRuns());

  // The test process itself plays the browser that holds the lock.
  Lock(QCoreApplication::applicationPid());
  EXPECT_TRUE(OwnBrowserRuns());
  EXPECT_EQ(FindEndpoint().Port, Endpoint.Port());

  // Another DevTools endpoint on that port, or a port file that names no endpoint, is not the browser.
  const struct {
    const char* Name;
    QByteArray Contents;
  } notOurs[] = {
      {"another socket", QByteArray::number(Endpoint.Port()) + "\n/devtools/browser/theirs"},
      {"garbage", "\x01\x02garbage"},
      {"nobody listens", QByteArray::number(ClosedPort()) + "\n/devtools/browser/ours"},
  };
  for (const auto& c : notOurs) {
    WriteFileBytes(Profile("DevToolsActivePort"), c.Contents);
    // The lock still names a running process in every round, so an endpoint that cannot be found
    // is now a Problem, unlike the stale lock above, which left the text empty.
    const TEndpoint found = FindEndpoint();
    EXPECT_EQ(found.Port, 0) << c.Name;
    EXPECT_TRUE(found.Problem.contains("names no port where it answers")) << c.Name;
  }
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

// No lock is made here, so the debug port alone decides. The ten megabyte answer has both fields
// right, which leaves its size as the only ground to refuse it.
TEST_F(OwnProfileTest, ADebugPortCountsOnlyWhenItAnswersAsADevToolsEndpoint) {
  const struct {
    const char* Name;
    QByteArray Version;
    bool Counts;
  } cases[] = {
      {"devtools", VersionAnswer(), true},
      {"no Browser field", HttpResponse(R"({"webSocketDebuggerUrl":"ws://127.0.0.1/devtools/browser/x"})"),
       false},
      {"no browser socket", HttpResponse(R"({"Browser":"Chrome/1","webSocketDebuggerUrl":"ws://h/x"})"),
       false},
      {"a file server", HttpResponse("<html><body>Directory listing</body></html>"), false},
      {"ten megabytes",
       HttpResponse(R"({"Browser":"Chrome/1","webSocketDebuggerUrl":)"
                    R"("ws://127.0.0.1/devtools/browser/x","pad":")" +
                    QByteArray(10 * 1024 * 1024, 'p') + "\"}"),
       false},
  };
  for (const auto& c : cases) {
    TScriptedServer server(TServerScript::Answer, c.Version);
    Settings.DebugPort = server.Port();
    EXPECT_EQ(FindEndpoint().Port, c.Counts ? server.Port() : 0) << c.Name;
    EXPECT_EQ(EndpointVersion(server.Port(), 5000).IsDevTools(), c.Counts) << c.Name;
  }
}

// Another program on the debug port sees nothing: the program starts a browser of its own instead.
TEST_F(OwnProfileTest, SomethingElseOnTheDebugPortIsToldOnceAndOurOwnBrowserIsStarted) {
  // This would be a good reply to a request for a new tab, so a link that skipped the check would
  // report success.
  TScriptedServer impostor(TServerScript::Answer, HttpResponse(R"({"id":"TAB1","type":"page"})"));
  Settings.DebugPort = impostor.Port();
  Settings.BrowserPath = Home.Path("chromium");
  WriteRecordingBrowser(Settings.BrowserPath);
  TCommandsOwner owner;
  BuildOutline(owner, {"Only:1"});
  owner.Document.Outline1.Data(1)->Path = "http://127.0.0.1/secret";
  TBrowserLink link;
  link.SendItemToBrowser(owner.Document.Outline1.Data(1));
  const QString other = QString("Something other than a browser answers on port %1.").arg(impostor.Port());
  EXPECT_EQ(Home.Dialogs().Texts(), QStringList({other, "Could not open link to browser."}));
  // Port 0 lets chromium pick a free port, which it then writes into DevToolsActivePort.
  EXPECT_TRUE(RecordedArguments(Settings.BrowserPath).contains("--remote-debugging-port=0"));
  for (const QByteArray& request : impostor.Requests) EXPECT_FALSE(request.contains("secret"));

  Home.Dialogs().Shown.clear();
  // The second send may still fail, but the notice about the port must not come back.
  link.SendItemToBrowser(owner.Document.Outline1.Data(1));
  EXPECT_FALSE(Home.Dialogs().Texts().contains(other));
}

}  // namespace
