// The real program in batch mode rendering pages built by scripts with Debian's chromium: a price a
// script fetches is found changed only when rendered, and the program's end, whether its work is done
// or a SIGTERM ends it, leaves no process of the browser behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QTest>

#include "app/settings.h"
#include "batch_fixture.h"
#include "cache/itemrules.h"
#include "render_fixture.h"
#include "server_fixture.h"
#include "testsupport.h"

namespace {

// Asks for something every 100 ms and never settles.
const QByteArray StreamPage =
    "<!doctype html><html><body><script>"
    "setInterval(() => fetch('/stream.json?' + Date.now()), 100);</script></body></html>";

// The live processes whose command line names the home's render profile: the browser and every
// process it started. Looked at the moment the program has ended: left to themselves, the browser's
// processes would end a few tens of milliseconds after it, so only a program that ended them itself
// leaves none at that moment.
QList<qint64> BrowserProcessesOf(const TTestHome& Home) {
  const QByteArray profile = QFile::encodeName(Home.Path("render-profile"));
  QList<qint64> found;
  for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    const qint64 pid = name.toLongLong(&numeric);
    if (!numeric || !ReadFileBytes("/proc/" + name + "/cmdline").contains(profile)) continue;
    // "pid (name) state ...": a zombie is gone but for its parent's wait.
    const QByteArray stat = ReadFileBytes("/proc/" + name + "/stat");
    if (stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z") found << pid;
  }
  return found;
}

// A home with a site folder holding the price page and the page that never settles.
void WriteSite(const TTestHome& Home) {
  QDir(Home.Path()).mkdir("site");
  WriteFileBytes(Home.Path("site/price.html"), PricePage);
  WriteFileBytes(Home.Path("site/price.json"), R"({"price":"12.50"})");
  WriteFileBytes(Home.Path("site/stream.html"), StreamPage);
}

QByteArray CacheFile(qint32 Id) {
  return ReadFileBytes(CacheDir + QStringLiteral("/%1.cac").arg(Id));
}

class RenderingBatch : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A probe in a home of its own, so that no browser of the tests shares a profile with the program's.
    TTestHome probeHome;
    TPageServer site;
    site.Page("/", "<p>probe</p>");
    TRenderer probe;
    Unavailable = BrowserUnavailable(RenderAndWait(probe, {site.Url("/"), {}}, 60000));
  }
  void SetUp() override {
    if (!Unavailable.isEmpty())
      GTEST_SKIP() << "skipped: chromium cannot start here: " << Unavailable.toStdString();
  }

  static inline QString Unavailable;
};

TEST_F(RenderingBatch, AFetchedPriceIsFoundChangedOnlyWhenRenderedAndNoBrowserIsLeft) {
  for (const char* mode : {"0", "1"}) {
    SCOPED_TRACE(mode);
    TTestHome home;
    WriteSite(home);
    THttpServer server(home.Path("site"));
    ASSERT_GT(server.Port, 0);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort());
    // Every page rendered but the second, whose own rule says not to.
    const QList<qint32> ids =
        WriteBatchStart(home, {server.Url("price.html"), server.Url("price.html?plain"), refused},
                        QByteArray("MaxRetrievalLevel=10\nCompareMode=") + mode + "\n[Render]\nPages=1\n");
    TCompareRules plain;
    plain.Render = 0;
    WriteFileBytes(RulesFileName(), RulesFileBytes({{ids[1], plain}}));

    const TBatchRun first = RunBatch(PAGEMOLE_PROGRAM, home);
    ASSERT_TRUE(first.Ended) << first.Errors.toStdString();
    EXPECT_TRUE(first.Errors.contains("Retrieved 3: 2 changed, 1 failed")) << first.Errors.toStdString();
    // The batch log names the browser's own error.
    EXPECT_TRUE(first.Errors.contains(refused + ": net::ERR_CONNECTION_REFUSED\n"))
        << first.Errors.toStdString();
    EXPECT_TRUE(CacheFile(ids[0]).contains("price 12.50"));
    EXPECT_TRUE(BrowserProcessesOf(home).isEmpty());

    WriteFileBytes(home.Path("site/price.json"), R"({"price":"13.75"})");
    const TBatchRun second = RunBatch(PAGEMOLE_PROGRAM, home);
    ASSERT_TRUE(second.Ended) << second.Errors.toStdString();
    EXPECT_EQ(second.ExitCode, 0) << second.Errors.toStdString();
    EXPECT_TRUE(second.Errors.contains("Retrieved 3: 1 changed, 1 failed")) << second.Errors.toStdString();
    EXPECT_TRUE(CacheFile(ids[0]).contains("<div id=\"out\">price 13.75</div>"));
    EXPECT_TRUE(CacheFile(ids[1]).contains("<div id=\"out\">loading</div>"));
    EXPECT_TRUE(BrowserProcessesOf(home).isEmpty());
  }
}

TEST_F(RenderingBatch, ASigtermInTheMiddleOfARenderLeavesNoBrowser) {
  TTestHome home;
  WriteSite(home);
  THttpServer server(home.Path("site"));
  ASSERT_GT(server.Port, 0);
  WriteBatchStart(home, {server.Url("stream.html")}, "[Render]\nPages=1\nWaitSeconds=60\n");
  const std::unique_ptr<QProcess> program = StartProgram(PAGEMOLE_PROGRAM, home);
  // The browser's children name its profile too: the look sees every one of them.
  ASSERT_TRUE(QTest::qWaitFor([&] { return BrowserProcessesOf(home).size() > 2; }, 20000))
      << program->readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(program->processId()), SIGTERM);
  ASSERT_TRUE(program->waitForFinished(20000));
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_TRUE(BrowserProcessesOf(home).isEmpty());
}

}  // namespace
