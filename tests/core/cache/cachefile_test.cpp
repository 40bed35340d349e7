/*
 * Writes page copies to files in the cache folder, looks them up and loads them again, and checks
 * what the item, the index and the recorded dialogs show afterwards. A copy comes back in two
 * steps: TestForExistingCache learns size, dates and status from the file and the index line, and
 * EnsureCacheLoaded fetches the bytes later. CacheLoaded links the two: false means that a file
 * still waits to be read, true that nothing is left to do. The tests share the globals Cache,
 * CacheDir and Settings, so a TTestHome has to stand before an item draws its ID.
 */
#include "cache/cachefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <functional>

#include "app/settings.h"
#include "cache/cacheindex.h"
#include "model/kestitem.h"
#include "sizelimit_fixture.h"
#include "testsupport.h"

namespace {
// The ID is drawn from the shared Cache. DataSize is a field of its own and does not follow Data,
// so it is set here by hand.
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

  // A second item with the same ID plays the page after a restart: what it knows beyond path and
  // ID must come from the disk.
  TmyKestrineItem reopened(nullptr);
  reopened.Path = "http://p/";
  reopened.CacheID = written->CacheID;
  TestForExistingCache(&reopened);
  // The look-up gives the size alone; the 50000 bytes stay on disk until they are asked for.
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
  // True although Data is empty: without a file there is nothing a later load could fetch.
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
    // Set back by hand, as EnsureCacheLoaded leaves an item alone once this is true.
    item.CacheLoaded = false;
    EnsureCacheLoaded(&item);
    // The limit itself still fits: with 50000, a file of 50000 bytes loads and one of 50001 is
    // refused.
    EXPECT_EQ(item.DataSize, limit);
    WriteFileBytes(CacheFileName(&item), QByteArray(limit + 1, 'y'));
    item.CacheLoaded = false;
    EnsureCacheLoaded(&item);
    // One message for both loads, so the first one passed in silence.
    EXPECT_EQ(home.Dialogs().Texts("message"),
              QStringList{"The stored copy " + CacheFileName(&item) +
                          " cannot be read: it is larger than the largest page taken (" +
                          QString::number(limit) + " bytes)."});
    EXPECT_TRUE(item.Data.isEmpty());
    EXPECT_EQ(item.DataSize, 0);
    // A refusal counts as loaded too; otherwise each later use of the page would read the file and
    // complain again.
    EXPECT_TRUE(item.CacheLoaded);
  }
}

TEST(CacheFile, TheStoredStatusIsKnownBeforeTheCopyIsLoaded) {
  TTestHome home;
  TmyKestrineItem item(nullptr);
  DrawCacheID(&item);
  WriteFileBytes(CacheFileName(&item), "HTTP/1.0 404 Not Found\r\n\r\ngone");
  TestForExistingCache(&item);
  // Checked before the status is asked for, so the 404 is not owed to a load made by the look-up.
  EXPECT_FALSE(item.CacheLoaded);
  EXPECT_EQ(StoredStatusOf(&item), 404);
}

TEST(CacheFile, AFailedWriteKeepsTheOldFileAndTheOldIndexLineAndSaysWhyOnce) {
  TTestHome home;
  auto item = StoredItem("old copy");
  item->LastChanged = 45000.25;
  // WriteCacheFile returns the reason of a failure, so a result that tests false means success.
  ASSERT_FALSE(WriteCacheFile(item.get()));
  const QString oldLine = Cache->Value(QString::number(item->CacheID));
  // Both texts are 8 bytes long, so the DataSize set by StoredItem still fits.
  item->Data = "new copy";
  // A new date as well, so that an index line updated before the file was written would differ
  // from oldLine.
  item->LastChanged = 45001.25;
  {
    // Writes fail only while this object lives; the end of the block lifts the limit for the write
    // that must succeed.
    TFileSizeLimit full(0);
    EXPECT_EQ(WriteCacheFile(item.get()), QString("File too large"));
    // The second failure is still returned to the caller, but adds no message.
    EXPECT_TRUE(WriteCacheFile(item.get()));
  }
  EXPECT_EQ(home.Dialogs().Texts("message"), QStringList{"The copy of http://p/ could not be written to " +
                                                         CacheFileName(item.get()) + ": File too large."});
  EXPECT_EQ(ReadFileBytes(CacheFileName(item.get())), "old copy");
  // The star after .cac would also find a half-written file with a longer ending, so this shows
  // that none is left behind.
  EXPECT_EQ(QDir(CacheDir).entryList({"*.cac*"}, QDir::Files),
            QStringList{QFileInfo(CacheFileName(item.get())).fileName()});
  EXPECT_EQ(Cache->Value(QString::number(item->CacheID)), oldLine);
  // Told again once a write has gone through.
  ASSERT_FALSE(WriteCacheFile(item.get()));
  // A folder that does not exist gives a different failure. It is told because the write just
  // before went through.
  CacheDir = home.Path("gone");
  EXPECT_EQ(WriteCacheFile(item.get()), QString("No such file or directory"));
  EXPECT_EQ(home.Dialogs().Texts("message").size(), 2);
}

TEST(CacheFile, ARetrievalStampsItsCopyWithItsTimeAndRestoresAMissingLine) {
  TTestHome home;
  auto item = StoredItem("HTTP/1.0 200 OK\r\n\r\ncopy");
  item->LastChanged = 45000.25;
  ASSERT_FALSE(WriteCacheFile(item.get()));
  // Deleting the index writes back what is pending, so it has to go before the damaged file is put
  // in place, or it would overwrite that file.
  delete Cache;
  WriteFileBytes(CacheIndexFileName(), "LastID=1000001\r\n");  // an index that lost the line
  Cache = new TmyCache();
  ASSERT_FALSE(Cache->HasCacheIndexItem(item->CacheID));
  item->LastRetrieved = 45002.75;  // a retrieval that found no change
  // Does two things: puts the lost line back into the index and sets the time of the cache file to
  // LastRetrieved.
  NoteRetrievalInCache(item.get());
  EXPECT_EQ(Cache->GetCacheIndexPath(item->CacheID), "http://p/");
  TmyKestrineItem reopened(nullptr);
  reopened.Path = "http://p/";
  reopened.CacheID = item->CacheID;
  TestForExistingCache(&reopened);
  // This date is read from the file's time, so it may be off by a millisecond or so: 86400000 is a
  // day in milliseconds. LastChanged comes from the index line and is exact.
  EXPECT_NEAR(reopened.LastRetrieved, 45002.75, 1.5 / 86400000.0) << "the time of the last retrieval";
  EXPECT_EQ(reopened.LastChanged, 45000.25);
}

TEST(CacheFile, ACopyThatCannotBeReadIsReportedAtTheLookUpOrAtTheLatestAtTheLoad) {
  // Made of things no permission lets through, so the test holds when it runs as root.
  const auto folder = [](const QString& Name) { QDir().mkpath(Name); };
  // The link names itself as its target, so opening it goes round until the system gives up.
  const auto loop = [](const QString& Name) { QFile::link(Name, Name); };
  // AtLookUp prepares the name before the look-up, AfterLookUp spoils it between look-up and load.
  // The third case needs both, since its file is sound when first seen.
  const struct {
    const char* Case;
    std::function<void(const QString&)> AtLookUp, AfterLookUp;
    const char* Why;
  } cases[] = {
      {"a folder", folder, nullptr, "it is a folder"},
      {"a link to itself", loop, nullptr, "Too many levels of symbolic links"},
      {"a copy that turns into a link to itself before it is loaded",
       [](const QString& Name) { WriteFileBytes(Name, "HTTP/1.0 200 OK\r\n\r\nx"); },
       [loop](const QString& Name) {
         // The old file has to go first: QFile::link does not replace an existing name.
         QFile::remove(Name);
         loop(Name);
       },
       "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    TTestHome home;
    TmyKestrineItem item(nullptr);
    DrawCacheID(&item);
    const QString name = CacheFileName(&item);
    c.AtLookUp(name);
    TestForExistingCache(&item);
    // Calling an empty std::function throws, and two of the cases have none.
    if (c.AfterLookUp) c.AfterLookUp(name);
    EnsureCacheLoaded(&item);
    // One message whichever step met the fault: a look-up that has told of it leaves nothing for
    // the load to repeat.
    EXPECT_EQ(home.Dialogs().Texts("message"),
              QStringList{"The stored copy " + name + " cannot be read: " + c.Why + "."})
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
  // Had one side used UTC and the other local time, they would differ by the whole zone offset,
  // far beyond this millisecond and a half.
  EXPECT_NEAR(reopened.LastRetrieved, expected, 1.5 / 86400000.0);
  EXPECT_EQ(reopened.DataSize, written->DataSize);
}
