// A feed watched by entry and a JSON answer watched at one path, by the real program in batch mode
// against a real HTTP server on 127.0.0.1 that serves them as plain XML and JSON files.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "app/settings.h"
#include "batch_fixture.h"
#include "cache/cacheindex.h"
#include "cache/itemrules.h"
#include "testsupport.h"

namespace {

QByteArray Feed(const QByteArrayList& Titles, const QByteArray& Built) {
  QByteArray feed =
      "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Local news</title>"
      "<lastBuildDate>" +
      Built + "</lastBuildDate>\n";
  for (const QByteArray& title : Titles)
    feed +=
        "<item><title>" + title + "</title><link>http://127.0.0.1/" + title.toLower() + "</link></item>\n";
  return feed + "</channel></rss>\n";
}

QByteArray Prices(int Price, const QByteArray& Served) {
  return "{\"served\": \"" + Served +
         "\", \"item\": {\"name\": \"tea\", \"price\": " + QByteArray::number(Price) + "}}";
}

// The server answers "not modified" to a copy stored within the same second: each version gets an hour of
// its own.
void Publish(const QString& Path, const QByteArray& Bytes, int Version) {
  WriteFileBytes(Path, Bytes);
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'000 + 3600 * Version),
                   QFileDevice::FileModificationTime);
}

std::string Said(const TBatchRun& Run) {
  return "exit " + std::to_string(Run.ExitCode) + ", standard error:\n" + Run.Errors.toStdString();
}

TEST(FeedWatch, CountsOnlyANewEntryAndOnlyTheWatchedValue) {
  TTestHome home;
  QDir(home.Path()).mkdir("site");
  Publish(home.Path("site/news.xml"), Feed({"Alpha", "Beta"}, "Mon, 01 Jan 2024 08:00:00 GMT"), 0);
  Publish(home.Path("site/prices.json"), Prices(5, "08:00"), 0);
  THttpServer server(home.Path("site"));
  ASSERT_GT(server.Port, 0);
  const QList<qint32> ids = WriteBatchStart(home, {server.Url("news.xml"), server.Url("prices.json")});
  TCompareRules feed, json;
  feed.CompareMode = json.CompareMode = CompareText;
  json.JsonPaths = {"$.item.price"};
  WriteFileBytes(RulesFileName(), RulesFileBytes({{ids[0], feed}, {ids[1], json}}));
  const auto stored = [&](int Item) {
    return ReadFileBytes(CacheDir + QStringLiteral("/%1.cac").arg(ids[Item]));
  };

  const struct {
    const char* Name;
    QByteArray Feed, Json;
    int Changed;
  } runs[] = {
      {"first copies", {}, {}, 2},
      {"a new entry, another time of serving",
       Feed({"Gamma", "Alpha", "Beta"}, "Tue, 02 Jan 2024 09:00:00 GMT"), Prices(5, "09:00"), 1},
      {"reordered with a new build date", Feed({"Beta", "Gamma", "Alpha"}, "Wed, 03 Jan 2024 10:00:00 GMT"),
       Prices(5, "10:00"), 0},
      {"the watched price", {}, Prices(6, "11:00"), 1},
  };
  int version = 0;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.Name);
    ++version;
    if (!run.Feed.isEmpty()) Publish(home.Path("site/news.xml"), run.Feed, version);
    if (!run.Json.isEmpty()) Publish(home.Path("site/prices.json"), run.Json, version);
    const TBatchRun batch = RunBatch(PAGEMOLE_PROGRAM, home);
    ASSERT_TRUE(batch.Ended) << Said(batch);
    EXPECT_EQ(batch.ExitCode, 0) << Said(batch);
    EXPECT_TRUE(batch.Errors.contains(QStringLiteral("Retrieved 2: %1 changed, 0 failed\n").arg(run.Changed)))
        << Said(batch);
  }
  // A copy is written only when it changed: the feed's at its new entry, the answer's at its new price.
  EXPECT_TRUE(stored(0).endsWith(Feed({"Gamma", "Alpha", "Beta"}, "Tue, 02 Jan 2024 09:00:00 GMT")));
  EXPECT_TRUE(stored(1).endsWith(Prices(6, "11:00")));
}

}  // namespace
