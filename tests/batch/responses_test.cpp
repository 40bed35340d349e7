// What a batch run makes of answers that are no page: the earlier copy stays, and standard error names
// each page with what it got.
#include <gtest/gtest.h>

#include <QFile>

#include "app/settings.h"
#include "batch_fixture.h"
#include "testsupport.h"

namespace {

// Runs the real program twice against two local servers that send fixed bytes from answer files,
// and checks what reaches the cache and standard error. The first run stores the shop's page and
// refuses the noise; the shop's file is then rewritten, so the second run meets a bot check at the
// same address. Both runs share one home, since the second needs the copy left by the first.
std::string Said(const TBatchRun& Run) {
  return "exit " + std::to_string(Run.ExitCode) + ", standard error:\n" + Run.Errors.toStdString();
}

TEST(BatchResponses, ABotCheckKeepsTheEarlierCopyAndNoResponseIsStored) {
  TTestHome home;
  const QString shopAnswer = home.Path("shop.answer");
  const QString noiseAnswer = home.Path("noise.answer");
  const QByteArray page = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><p>the shop</p></html>";
  WriteFileBytes(shopAnswer, page);
  // 5000 zero bytes hold no status line, so this answer fails before any header or body counts.
  WriteFileBytes(noiseAnswer, QByteArray(5000, '\0'));
  TCannedServer shop(shopAnswer);
  TCannedServer noise(noiseAnswer);
  ASSERT_GT(shop.Port, 0);
  ASSERT_GT(noise.Port, 0);
  const QList<qint32> ids = WriteBatchStart(home, {shop.Url("shop"), noise.Url("noise")});
  const QString shopCopy = CacheDir + QStringLiteral("/%1.cac").arg(ids[0]);

  TBatchRun run = RunBatch(PAGEMOLE_PROGRAM, home);
  ASSERT_TRUE(run.Ended) << Said(run);
  EXPECT_EQ(run.ExitCode, 0) << Said(run);
  // The copy is the whole answer, status line and headers included, so it is compared with all of
  // the bytes served.
  EXPECT_EQ(ReadFileBytes(shopCopy), page);
  EXPECT_TRUE(run.Errors.contains(noise.Url("noise") +
                                  ": The server's answer is not an HTTP response. It does not begin with a "
                                  "status line."))
      << Said(run);
  EXPECT_FALSE(QFile::exists(CacheDir + QStringLiteral("/%1.cac").arg(ids[1])));

  // This answer is well-formed HTTP, unlike the noise, so it has to be refused for what it says.
  WriteFileBytes(shopAnswer,
                 "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\n\r\n"
                 "<html><head><title>Just a moment...</title></head></html>");
  run = RunBatch(PAGEMOLE_PROGRAM, home);
  ASSERT_TRUE(run.Ended) << Said(run);
  EXPECT_EQ(run.ExitCode, 0) << Said(run);
  EXPECT_TRUE(
      run.Errors.contains(shop.Url("shop") + ": The site answered with a bot check instead of the page."))
      << Said(run);
  // The noise fails again beside the bot check, hence 2 failed, yet failed pages alone leave the
  // exit code at 0.
  EXPECT_TRUE(run.Errors.contains("Retrieved 2: 0 changed, 2 failed")) << Said(run);
  EXPECT_EQ(ReadFileBytes(shopCopy), page);
}

}  // namespace
