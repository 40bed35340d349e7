// The renderer against stand-ins for a browser that misbehave on the pipe: they need no chromium.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>

#include "app/settings.h"
#include "browser/renderer.h"
#include "browser_fixture.h"
#include "render_fixture.h"
#include "server_fixture.h"

namespace {

class RenderPipeTest : public testing::Test {
 protected:
  void SetUp() override { Settings.BrowserPath = Browser; }
  qint64 StandInPid() { return ReadFileBytes(Browser + ".pid").toLongLong(); }

  // The order matters: Browser is made from Home, and the renderer is destroyed first, while the
  // folder with its profile still exists.
  TTestHome Home;
  const QString Browser = Home.Path("chromium-stand-in");
  TRenderer Renderer;
};

// Written by a stand-in first, so the test can look at its process group afterwards.
const QByteArray WritePid = "open(sys.argv[0] + '.pid', 'w').write(str(os.getpid()))\n";

}  // namespace

TEST_F(RenderPipeTest, StartsTheBrowserHeadlessOnAPipeWithAProfileOfItsOwn) {
  WriteRecordingBrowser(Browser);
  const std::optional<TRenderResult> result = RenderAndWait(Renderer, {"http://127.0.0.1:9/", {}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Outcome, TRenderOutcome::BrowserStopped);
  EXPECT_EQ(result->Reason, "it exited with code 0");
  const QStringList arguments = RecordedArguments(Browser);
  const QString profile = Home.Path("render-profile");
  for (const QString& expected :
       {QString("--headless"), QString("--remote-debugging-pipe"), "--user-data-dir=" + profile,
        QString("--no-first-run"), QString("--no-default-browser-check")})
    EXPECT_TRUE(arguments.contains(expected)) << expected.toStdString();
  // Chromium refuses to run as root with its sandbox on. For any other user the sandbox has to
  // stay.
  EXPECT_EQ(arguments.contains("--no-sandbox"), geteuid() == 0);
  for (const QString& argument : arguments) EXPECT_FALSE(argument.startsWith("--remote-debugging-port"));
  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(profile).constData(), &info), 0);
  // The profile holds log-ins, so no other user may even list the folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(RenderPipeTest, ABrowserThatFailsEndsTheRenderWithTheReasonAndLeavesNoProcess) {
  struct TCase {
    QByteArray Behaviour;
    const char* Reason;
    int WaitSeconds;
  };
  const TCase cases[] = {
      {"os.write(4, b'not json\\0')\ntime.sleep(60)", "it sent a message that is not a JSON object", 15},
      {"sys.exit(3)", "it exited with code 3", 15},
      {"os.kill(os.getpid(), 9)", "it was ended by signal 9", 15},
      // Reads every command and answers none.
      {"while os.read(3, 65536): pass", "it did not answer for 5 s", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Reason);
    Settings.RenderWaitSeconds = c.WaitSeconds;
    WriteStandInBrowser(Browser, WritePid + c.Behaviour);
    const std::optional<TRenderResult> result = RenderAndWait(Renderer, {"http://127.0.0.1:9/", {}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Outcome, TRenderOutcome::BrowserStopped);
    EXPECT_EQ(result->Reason, c.Reason);
    EXPECT_FALSE(Renderer.BrowserRunning());
    // Checked without waiting: the processes must be gone by the time the result is told.
    EXPECT_TRUE(LiveProcessesOfGroup(StandInPid()).isEmpty());
  }
}

TEST_F(RenderPipeTest, AHundredMegabyteMessageEndsTheBrowserWithoutBeingHeld) {
  // The chunks hold no zero byte, so they are all one message that never ends. Only a bound on the
  // bytes taken so far can stop it.
  WriteStandInBrowser(Browser, WritePid +
                                   "chunk = b'x' * (1 << 20)\nfor i in range(100): os.write(4, chunk)\n"
                                   "time.sleep(60)");
  ResetPeakMemory();
  const qint64 before = PeakMemoryKb();
  const std::optional<TRenderResult> result = RenderAndWait(Renderer, {"http://127.0.0.1:9/", {}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Outcome, TRenderOutcome::BrowserStopped);
  EXPECT_EQ(result->Reason, "it sent a message of more than 9 MB");  // the bound at the default MaxPageSize
  // Holding the whole message would add about 100 MB, well over the 40 MB allowed here.
  EXPECT_LT(PeakMemoryKb() - before, 40 * 1024);
  EXPECT_TRUE(LiveProcessesOfGroup(StandInPid()).isEmpty());
}

TEST_F(RenderPipeTest, WithoutABrowserTheRenderNamesTheOneLookedFor) {
  const QByteArray path = qgetenv("PATH");
  // The test's own folder holds no program named chromium, so the search on PATH finds nothing
  // even where one is installed.
  qputenv("PATH", QFile::encodeName(Home.Path()));
  struct TCase {
    QString BrowserPath, Reason;
  };
  // A chromium-family path is taken as it stands; any other browser sends us to chromium on PATH.
  const TCase cases[] = {{"/nowhere/chromium", "/nowhere/chromium"}, {"/usr/bin/firefox-esr", "chromium"}};
  for (const TCase& c : cases) {
    Settings.BrowserPath = c.BrowserPath;
    std::optional<TRenderResult> result;
    // The render is accepted with a number although no browser can start. The failure comes later
    // from the event loop, so a caller has its number before its callback runs.
    ASSERT_NE(Renderer.Render({"http://127.0.0.1:9/", {}}, [&](const TRenderResult& Done) { result = Done; }),
              0u);
    EXPECT_FALSE(result) << "told from within Render";
    ASSERT_TRUE(WaitFor([&] { return result.has_value(); }));
    EXPECT_EQ(result->Outcome, TRenderOutcome::NoBrowser);
    EXPECT_EQ(result->Reason, c.Reason);
  }
  // The environment belongs to the whole process, so later tests would search the wrong PATH.
  qputenv("PATH", path);
}

TEST_F(RenderPipeTest, TakesNoMoreRendersThanTabsAndAStoppedOneIsNeverTold) {
  // It reads everything and answers nothing, so both renders stay open for as long as the test
  // needs them.
  WriteStandInBrowser(Browser, "while os.read(3, 65536): pass");
  Settings.RenderTabs = 2;
  int told = 0;
  const auto count = [&told](const TRenderResult&) { ++told; };
  const quint64 first = Renderer.Render({"http://127.0.0.1:9/a", {}}, count);
  EXPECT_NE(first, 0u);
  EXPECT_NE(Renderer.Render({"http://127.0.0.1:9/b", {}}, count), 0u);
  EXPECT_FALSE(Renderer.HasRoom());
  EXPECT_EQ(Renderer.Render({"http://127.0.0.1:9/c", {}}, count), 0u);
  // The place is free as soon as the call returns, without waiting for the browser to confirm.
  Renderer.Stop(first);
  EXPECT_TRUE(Renderer.HasRoom());
  // Lets queued calls run first; otherwise the count could be 0 merely because nothing had been
  // delivered yet.
  QCoreApplication::processEvents();
  EXPECT_EQ(told, 0);
}
