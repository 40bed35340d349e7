#include "cache/cachefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <functional>

#include "app/messages.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "model/kestitem.h"
#include "testsupport.h"

namespace {
std::unique_ptr<TmyKestrineItem> StoredItem(const QByteArray& Bytes) {
  auto item = std::make_unique<TmyKestrineItem>(nullptr);
  DrawCacheID(item.get());
  item->Path = "http://p/";
  item->Data = Bytes;
  item->DataSize = static_cast<qint32>(Bytes.size());
  return item;
}
}  // namespace

TEST(CacheFile, AWrittenCopyIsNotedThenLoadedOnce) {
  TTestHome home;
  const QByteArray copy(50000, 'x');
  auto written = StoredItem(copy);
  WriteCacheFile(written.get());
  EXPECT_EQ(ReadFileBytes(CacheFileName(written.get())), copy);
  EXPECT_EQ(Cache->GetCacheIndexPath(written->CacheID), "http://p/");

  TmyKestrineItem reopened(nullptr);
  reopened.Path = "http://p/";
  reopened.CacheID = written->CacheID;
  TestForExistingCache(&reopened);
  EXPECT_EQ(reopened.DataSize, 50000);
  EXPECT_FALSE(reopened.CacheLoaded);
  EXPECT_TRUE(reopened.Data.isEmpty());
  EnsureCacheLoaded(&reopened);
  EXPECT_EQ(reopened.Data, copy);
  EXPECT_TRUE(reopened.CacheLoaded);
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(CacheFile, AMissingFileMeansNoCopy) {
  TTestHome home;
  TmyKestrineItem item(nullptr);
  TestForExistingCache(&item);
  EXPECT_EQ(item.DataSize, 0);
  EXPECT_TRUE(item.CacheLoaded);
}

TEST(CacheFile, AnOversizedFileIsRefusedAndNotTriedAgain) {
  // The largest page taken is the largest copy read: the old limit and the new default.
  for (const qint32 limit : {50000, 2000000}) {
    SCOPED_TRACE(limit);
    TTestHome home;
    Settings.MaxPageSize = limit;
    TmyKestrineItem item(nullptr);
    DrawCacheID(&item);
    WriteFileBytes(CacheFileName(&item), QByteArray(limit, 'y'));
    item.CacheLoaded = false;
    EnsureCacheLoaded(&item);
    EXPECT_EQ(item.DataSize, limit);
    WriteFileBytes(CacheFileName(&item), QByteArray(limit + 1, 'y'));
    item.CacheLoaded = false;
    EnsureCacheLoaded(&item);
    EXPECT_EQ(home.Dialogs().Texts("message"),
              QStringList{MessageWithRequest(
                  "Error trying to open a cache file. It may have been opened from another application.")});
    EXPECT_TRUE(item.Data.isEmpty());
    EXPECT_EQ(item.DataSize, 0);
    EXPECT_TRUE(item.CacheLoaded);
  }
}

TEST(CacheFile, TheStoredStatusIsKnownBeforeTheCopyIsLoaded) {
  TTestHome home;
  TmyKestrineItem item(nullptr);
  DrawCacheID(&item);
  WriteFileBytes(CacheFileName(&item), "HTTP/1.0 404 Not Found\r\n\r\ngone");
  TestForExistingCache(&item);
  EXPECT_FALSE(item.CacheLoaded);
  EXPECT_EQ(StoredStatusOf(&item), 404);
}

TEST(CacheFile, AFailedWriteKeepsTheOldFileAndStillUpdatesTheIndex) {
  TTestHome home;
  auto item = StoredItem("new copy");
  WriteFileBytes(CacheFileName(item.get()), "old copy");
  // A copy that claims more bytes than it holds cannot be written whole.
  item->DataSize = 100;
  WriteCacheFile(item.get());
  EXPECT_EQ(home.Dialogs().Texts("message"), QStringList{"File error. The disk may be full."});
  EXPECT_EQ(ReadFileBytes(CacheFileName(item.get())), "old copy");
  EXPECT_EQ(QDir(CacheDir).entryList({"*.cac*"}, QDir::Files),
            QStringList{QFileInfo(CacheFileName(item.get())).fileName()});
  EXPECT_EQ(Cache->GetCacheIndexPath(item->CacheID), "http://p/");
}

TEST(CacheFile, AMissingCacheFolderIsReported) {
  TTestHome home;
  auto item = StoredItem("copy");
  CacheDir = home.Path("gone");
  WriteCacheFile(item.get());
  EXPECT_EQ(home.Dialogs().Texts("message"), QStringList{"File error. The disk may be full."});
}

TEST(CacheFile, ACopyThatCannotBeReadIsReportedAtTheLookUpOrAtTheLatestAtTheLoad) {
  // Made of things no permission lets through, so the test holds when it runs as root.
  const auto folder = [](const QString& Name) { QDir().mkpath(Name); };
  const auto loop = [](const QString& Name) { QFile::link(Name, Name); };
  const struct {
    const char* Case;
    std::function<void(const QString&)> AtLookUp, AfterLookUp;
  } cases[] = {
      {"a folder", folder, nullptr},
      {"a link to itself", loop, nullptr},
      {"a copy that turns into a link to itself before it is loaded",
       [](const QString& Name) { WriteFileBytes(Name, "HTTP/1.0 200 OK\r\n\r\nx"); },
       [loop](const QString& Name) {
         QFile::remove(Name);
         loop(Name);
       }},
  };
  for (const auto& c : cases) {
    TTestHome home;
    TmyKestrineItem item(nullptr);
    DrawCacheID(&item);
    const QString name = CacheFileName(&item);
    c.AtLookUp(name);
    TestForExistingCache(&item);
    if (c.AfterLookUp) c.AfterLookUp(name);
    EnsureCacheLoaded(&item);
    EXPECT_EQ(home.Dialogs().Texts("message"),
              QStringList{MessageWithRequest("Error - TestForExistingCache routine failed on " + name + ".")})
        << c.Case;
    EXPECT_TRUE(item.Data.isEmpty()) << c.Case;
    EXPECT_EQ(item.DataSize, 0) << c.Case;
  }
}

TEST(CacheFile, TheLookUpTakesTheFilesTimeAsTheWallClockShowsIt) {
  TTestHome home;
  auto written = StoredItem("HTTP/1.0 200 OK\r\n\r\nabc");
  WriteCacheFile(written.get());
  TmyKestrineItem reopened(nullptr);
  reopened.CacheID = written->CacheID;
  TestForExistingCache(&reopened);
  const TDateTime expected = QDateTimeToDateTime(QFileInfo(CacheFileName(written.get())).lastModified());
  EXPECT_NEAR(reopened.LastRetrieved, expected, 1.5 / 86400000.0);
  EXPECT_EQ(reopened.DataSize, written->DataSize);
}
