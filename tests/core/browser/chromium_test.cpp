// End to end with Debian's chromium, headless, on 127.0.0.1 only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/settings.h"
#include "browser/browserlink.h"
#include "browser_fixture.h"
#include "model/kestitem.h"
#include "outline_fixture.h"
#include "server_fixture.h"

namespace {

// Starts a real chromium for each test, with a debug port and a profile of its own, and serves the
// page to load from a scripted site. Where chromium is absent or does not come up, the test is
// skipped rather than failed.
class ChromiumTest : public testing::Test {
 protected:
  void SetUp() override {
    const QString chromium = QStandardPaths::findExecutable("chromium");
    if (chromium.isEmpty()) GTEST_SKIP() << "skipped: chromium is not installed";
    // Here the closed port is only a free number: chromium is told to open it, and the link then
    // finds it through the same setting.
    Settings.DebugPort = ClosedPort();
    QStringList flags{"--headless=new",
                      QString("--remote-debugging-port=%1").arg(Settings.DebugPort),
                      "--user-data-dir=" + Profile.path(),
                      "--disable-gpu",
                      "--disable-quic",
                      "--no-first-run",
                      "--disable-background-networking",
                      "--disable-component-update",
                      "--disable-sync"};
    // Chromium refuses to run as root with its sandbox on; users are never root.
    if (geteuid() == 0) flags << "--no-sandbox";
    Browser.setProgram(chromium);
    Browser.setArguments(flags << "about:blank");
    Browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Browser.setStandardOutputFile(QProcess::nullDevice());
    Browser.start();
    // A started process does not yet listen, so the port is polled until the version page answers.
    if (!Browser.waitForStarted() ||
        !WaitFor([&] { return !LocalGet(Settings.DebugPort, "/json/version").isEmpty(); }, 30000))
      GTEST_SKIP() << "skipped: chromium cannot start here";
    Settings.BrowserPath = chromium;
    BuildOutline(Owner, {"First:1", "Second:1"});
  }
  // GoogleTest calls this after a skip in SetUp as well, when chromium may never have run; both
  // calls do nothing then. The wait makes sure that nobody writes into the profile while its
  // folder is removed.
  void TearDown() override {
    Browser.kill();
    Browser.waitForFinished();
  }
  QByteArray TabList() { return LocalGet(Settings.DebugPort, "/json/list"); }

  TTestHome Home;
  QTemporaryDir Profile;
  QProcess Browser;
  TCommandsOwner Owner;
  TBrowserLink Link;
  TScriptedServer Site{
      TServerScript::Answer,
      HttpResponse(R"(<html><head><title>Say "hi" &amp; more</title></head><body>x</body></html>)",
                   "Mon, 16 Dec 1996 11:25:53 GMT", "Content-Type: text/html\r\n")};
};

TEST_F(ChromiumTest, LoadOpensATabAndGrabAddsItsPageAfterTheSelectedLine) {
  const QString address = Site.Url("/page?a=1&b=2");
  TmyOutlineItem* first = Owner.Document.Outline1.Data(1);
  first->Path = address;
  first->LastChanged = 45000.25;
  Link.SendItemToBrowser(first);
  EXPECT_EQ(Owner.Status.Caption(), " Sent to browser: First");
  EXPECT_EQ(first->LastSeen, first->LastChanged);
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
  // The title is in the list only once the page has loaded, so the grab below has to wait for it.
  // DevTools escapes it for HTML, quotes included, and the grab has to undo that.
  ASSERT_TRUE(WaitFor([&] { return TabList().contains(R"("title": "Say &quot;hi&quot; &amp; more")"); }))
      << TabList().constData();
  // Unlike the title, the address is listed without escapes: its "&" stays as it is.
  EXPECT_TRUE(TabList().contains(("\"url\": \"" + address + "\"").toUtf8()));

  Owner.Document.Outline1.SetSelectedItem(1);
  Link.GetFromBrowser(Owner.Status, [&](const TGrabbedPage& Page) {
    Owner.Commands.AddGrabbedItem(Page.Title, Page.Address);
  });
  ASSERT_EQ(Owner.Document.Outline1.ItemCount(), 3);
  const TmyOutlineItem* grabbed = Owner.Document.Outline1.Data(2);
  EXPECT_EQ(grabbed->Title, R"(Say "hi" & more)");
  EXPECT_EQ(grabbed->Path, address);
  EXPECT_EQ(Owner.Document.Outline1.SelectedItem(), 2);
  EXPECT_EQ(Owner.Status.Caption(), R"(Added item for "Say "hi" & more".)");
}

}  // namespace
