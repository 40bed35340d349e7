// The exit status and the standard-error lines of a batch run, for each way it can fail, with the real
// program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include "app/settings.h"
#include "batch_fixture.h"
#include "cache/cacheindex.h"
#include "startup/startup.h"
#include "testsupport.h"

namespace {

// Added to the checks so that a failure shows what the program itself reported.
std::string Said(const TBatchRun& Run) {
  return "exit " + std::to_string(Run.ExitCode) + ", standard error:\n" + Run.Errors.toStdString();
}

// Serves one page of 5013 bytes (6 + 5000 + 7) from a folder in the test's home. The server is
// declared after home, so it is destroyed first, while its folder still exists.
class BatchExit : public testing::Test {
 protected:
  void SetUp() override {
    QDir(home.Path()).mkdir("site");
    WriteFileBytes(home.Path("site/a.html"), "<html>" + QByteArray(5000, 'a') + "</html>");
    server = std::make_unique<THttpServer>(home.Path("site"));
    // A fatal failure here keeps the test body from running against a server that has no port.
    ASSERT_GT(server->Port, 0);
  }
  QString PageUrl() const { return server->Url("a.html"); }
  TTestHome home;
  std::unique_ptr<THttpServer> server;
};

// A page that cannot be reached is named on standard error but does not change the exit code: 0
// means the run went through its items, not that each one succeeded.
TEST_F(BatchExit, EveryPageTriedAndStoredEndsWithZeroAndNamesTheItemThatFailed) {
  QTcpServer closed;  // a port that was free a moment ago: nothing answers there
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // The address is built before the close, because a closed QTcpServer reports port 0.
  const QString nobody = QStringLiteral("http://127.0.0.1:%1/none").arg(closed.serverPort());
  closed.close();
  WriteBatchStart(home, {PageUrl(), nobody});
  const TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, home);
  // Stops here when the run did not end, as its exit code would then say nothing.
  ASSERT_TRUE(run.Ended) << Said(run);
  EXPECT_EQ(run.ExitCode, 0) << Said(run);
  EXPECT_TRUE(run.Errors.contains(nobody + ": ")) << Said(run);
  EXPECT_FALSE(run.Errors.contains(PageUrl())) << Said(run);
}

TEST_F(BatchExit, AStartupFileThatCannotBeReadEndsWithTwo) {
  WriteBatchStart(home, {PageUrl()});
  // Removed after the set-up and before the run, so the program meets a missing startup file.
  QFile::remove(home.Path("start.pmo"));
  const TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, home);
  ASSERT_TRUE(run.Ended) << Said(run);
  EXPECT_EQ(run.ExitCode, 2) << Said(run);
  EXPECT_TRUE(run.Errors.contains(home.Path("start.pmo") + ": the startup file could not be read."))
      << Said(run);
}

TEST_F(BatchExit, ACacheFileThatCannotBeWrittenEndsWithThreeAndKeepsTheIndex) {
  const QList<qint32> ids = WriteBatchStart(home, {PageUrl()});
  // Room for the settings, the lock and the index, not for the page.
  const TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, home, 2000);
  ASSERT_TRUE(run.Ended) << Said(run);
  EXPECT_EQ(run.ExitCode, 3) << Said(run);
  // "File too large" is the system's text for a write past the file size limit: the page alone has
  // 5013 bytes, and the run was given 2000.
  EXPECT_TRUE(run.Errors.contains(PageUrl() + ": The copy could not be stored: File too large.\n"))
      << Said(run);
  EXPECT_TRUE(run.Errors.contains("Retrieved 1: 0 changed, 1 failed\n")) << Said(run);
  EXPECT_FALSE(QFile::exists(CacheDir + QStringLiteral("/%1.cac").arg(ids[0])));
  // The exact list also rules out a leftover partial or temporary file. entryList sorts by name,
  // so the order is fixed.
  EXPECT_EQ(QDir(CacheDir).entryList(QDir::Files), (QStringList{"index.journal", "index.txt"}));
}

TEST_F(BatchExit, StartUpFailuresEndWithOneAndSayWhatFailed) {
  WriteBatchStart(home, {PageUrl()});
  {
    // The test itself holds the lock while the program starts. The end of the block releases it,
    // so the second run gets as far as the cache index.
    TInstanceLock running;
    const TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, home);
    ASSERT_TRUE(run.Ended) << Said(run);
    EXPECT_EQ(run.ExitCode, 1) << Said(run);
    EXPECT_TRUE(run.Errors.contains("Only one copy of this program can run at a time.")) << Said(run);
  }
  // The text after LastID is not a number, which makes the index unreadable.
  WriteFileBytes(CacheIndexFileName(), "LastID=abc\r\n");
  const TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, home);
  ASSERT_TRUE(run.Ended) << Said(run);
  EXPECT_EQ(run.ExitCode, 1) << Said(run);
  EXPECT_TRUE(run.Errors.contains("The cache index " + CacheIndexFileName() + " cannot be read"))
      << Said(run);
  // Each failure must report its own cause: neither the lock's message nor the general one about
  // the main form may appear for a bad index.
  EXPECT_FALSE(run.Errors.contains("Only one copy")) << Said(run);
  EXPECT_FALSE(run.Errors.contains("Could not create the main form.")) << Said(run);
}

TEST_F(BatchExit, AServerThatNeverAnswersEndsWithFourWhenTheWatchdogFires) {
  // Accepts (the system completes the connection) and never says a word, with no time-out set.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const QString mute = QStringLiteral("http://127.0.0.1:%1/mute").arg(silent.serverPort());
  // The good page comes first and the silent one second, so the run has something to keep when it
  // is stopped. The 10 seconds set here return in the expected message.
  const QList<qint32> ids = WriteBatchStart(home, {PageUrl(), mute}, "BatchIdleSeconds=10\n");
  const TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, home);
  ASSERT_TRUE(run.Ended) << Said(run);
  EXPECT_EQ(run.ExitCode, 4) << Said(run);
  EXPECT_TRUE(run.Errors.contains("no retrieval made progress for 10 seconds")) << Said(run);
  EXPECT_TRUE(run.Errors.contains(mute + ": stopped before the page was received.")) << Said(run);
  // What was retrieved before is kept.
  EXPECT_TRUE(QFile::exists(CacheDir + QStringLiteral("/%1.cac").arg(ids[0])));
  // The copy alone is not enough: the index must name the page too, although the run was cut
  // short.
  EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(CacheIndexFileName())).contains(PageUrl()));
}

}  // namespace
