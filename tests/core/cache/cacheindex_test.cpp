/*
 * Exercises the index that maps cache IDs to lines of the form changed|seen|path|title, and the
 * counter LastID from which new IDs are drawn. Changes gather in the Cache object and reach
 * index.txt when TimedWriteBack runs or the object is deleted; until then they are noted in a
 * journal beside it. Tests of loading use TTestHome(false), plant their own index text and then
 * construct TmyCache. Where the text on disk is compared after a deletion, Cache is set to null so
 * that nothing touches the freed object.
 */
#include "cache/cacheindex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "app/datetime.h"
#include "app/settings.h"
#include "cache/cachejournal.h"
#include "model/kestitem.h"
#include "sizelimit_fixture.h"
#include "testsupport.h"

namespace {
// The index as it stands on disk, which lags behind Cache until a write-back.
QString IndexText() {
  return QString::fromUtf8(ReadFileBytes(CacheIndexFileName()));
}

// Draws an ID at once, so each call moves LastID on even if the item never gets a line.
std::unique_ptr<TmyKestrineItem> PageItem(const QString& Path, const QString& Title) {
  auto item = std::make_unique<TmyKestrineItem>(nullptr);
  DrawCacheID(item.get());
  item->Path = Path;
  item->Title = Title;
  return item;
}
}  // namespace

TEST(CacheIndex, AFirstStartMakesTheFolderAndFile) {
  // With false the home comes without a cache folder and without a loaded index.
  TTestHome home(false);
  ASSERT_FALSE(QDir(CacheDir).exists());
  EnsureCacheIndex();
  // LastID is the last ID handed out, so the first page gets 1000001.
  EXPECT_EQ(IndexText(), "LastID=1000000\r\n");
  EnsureCacheIndex();  // an existing index is left alone
  EXPECT_EQ(IndexText(), "LastID=1000000\r\n");
}

TEST(CacheIndex, IdsRiseWithoutGapsForFoldersAndAreWrittenBackInOrder) {
  TTestHome home;
  auto first = PageItem("http://a/", "A");
  // Made between the two pages to show that a folder takes no ID: the second page still gets
  // 1000002.
  TmyFolderItem folder(nullptr);
  auto second = PageItem("http://b/", "B");
  EXPECT_EQ(first->CacheID, 1000001);
  EXPECT_EQ(folder.CacheID, 0);
  EXPECT_EQ(second->CacheID, 1000002);
  first->LastChanged = 45000.0;
  first->LastSeen = 45000.5;
  // The higher ID goes in first, so the file shows whether lines keep their order of arrival or
  // are sorted by ID.
  Cache->UpdateCacheIndexItem(second.get());
  Cache->UpdateCacheIndexItem(first.get());
  first->Title = "A2";
  Cache->UpdateCacheIndexItem(first.get());  // replaced where it stands
  delete Cache;
  Cache = nullptr;
  const QStringList lines = IndexText().split("\r\n");
  // Counter, two items and the empty piece after the last line end.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "LastID=1000002");
  EXPECT_TRUE(lines[1].startsWith("1000002=")) << lines[1].toStdString();
  EXPECT_EQ(lines[2], "1000001=" + DateTimeToText(45000.0) + "|" + DateTimeToText(45000.5) + "|http://a/|A2");
  EXPECT_EQ(lines[3], "");
}

TEST(CacheIndex, WarnsOnEveryTwentiethIdAboveEightMillion) {
  TTestHome home;
  // The 45 draws run from 8000000 to 8000044. The first of them divides by twenty as well, but is
  // not above eight million and so brings no warning.
  Cache->LastID = 7999999;
  QList<qint32> warnedAt;
  for (int i = 0; i < 45; ++i) {
    const auto before = home.Dialogs().Shown.size();
    const qint32 id = Cache->NewCacheID();
    if (home.Dialogs().Shown.size() > before) warnedAt << id;
  }
  EXPECT_EQ(warnedAt, (QList<qint32>{8000020, 8000040}));
  EXPECT_EQ(home.Dialogs().Texts().first(),
            "You are running out of cache IDs. You must upgrade to a newer version of this program.");
}

TEST(CacheIndex, AMissingCounterGoesOnAboveEveryKnownIdAndIsAppended) {
  TTestHome home(false);
  EnsureCacheIndex();
  // Its ID is higher than that of the copy 1000003 below, so the next ID must be 1000006.
  const QString line = "1000005=" + DateTimeToText(45000.0) + "|" + DateTimeToText(45000.0) + "|http://p/|T";
  WriteFileBytes(CacheIndexFileName(), (line + "\r\n").toUtf8());
  // A copy whose line was lost names an id too; neither may be handed out again.
  WriteFileBytes(CacheDir + "/1000003.cac", "copy");
  // Were this name counted, the counter would stand at the limit and no ID could be drawn at all.
  WriteFileBytes(CacheDir + "/2147483647.cac", "not ours: at the limit");
  Cache = new TmyCache();
  EXPECT_EQ(home.Dialogs().Texts("message").size(), 1);
  EXPECT_TRUE(home.Dialogs().Texts("message")[0].endsWith("ERROR - Last ID string not in cache index."));
  EXPECT_EQ(Cache->NewCacheID(), 1000006);
  delete Cache;
  Cache = nullptr;
  // The line that was there keeps its place; the new counter goes after it, not to the top.
  EXPECT_EQ(IndexText(), line + "\r\nLastID=1000006\r\n");
}

TEST(CacheIndex, ACounterThatIsNoNumberFailsTheLoad) {
  TTestHome home(false);
  EnsureCacheIndex();
  // The text is refused as a whole, not read as 12.
  WriteFileBytes(CacheIndexFileName(), "LastID=12x\r\n");
  EXPECT_THROW(TmyCache(), std::runtime_error);
}

TEST(CacheIndex, PathLookupTakesTheThirdFieldAndALineCutBeforeItNamesNone) {
  TTestHome home;
  // The path may hold a blank and ends at the next bar, so a surplus field after the title does no
  // harm.
  Cache->SetValue("1000007", "d1|d2|http://p/a b|Title|more");
  Cache->SetValue("1000008", "d1|d2");
  Cache->SetValue("1000009", "nofields");
  const struct {
    qint32 Id;
    QString Path;
  } cases[] = {{1000007, "http://p/a b"}, {1000008, ""}, {1000009, ""}, {1234, ""}};
  // The last ID has no line at all and gives the same empty path as a line cut short.
  for (const auto& c : cases) EXPECT_EQ(Cache->GetCacheIndexPath(c.Id), c.Path) << c.Id;
}

TEST(CacheIndex, LongLinesKeepTheirWholePathAndTitle) {
  TTestHome home;
  auto item = PageItem("http://p/" + QString(200, 'p'), QString(200, 't'));
  Cache->UpdateCacheIndexItem(item.get());
  EXPECT_EQ(Cache->GetCacheIndexPath(item->CacheID), item->Path);
  // The title ends the line, so a line cut anywhere near its end would fail here.
  EXPECT_TRUE(Cache->Value(QString::number(item->CacheID)).endsWith(item->Title));
}

TEST(CacheIndex, ItemDatesComeFromTheirLine) {
  TTestHome home;
  auto item = PageItem("http://p/", "T");
  // Puts the line in directly, so the dates can only come from its text and not from the item.
  Cache->SetValue(QString::number(item->CacheID),
                  DateTimeToText(45000.0) + "|" + DateTimeToText(44999.25) + "|x|y");
  Cache->GetCacheIndexItem(item.get());
  EXPECT_EQ(item->LastChanged, 45000.0);
  // The tolerance is in days: a millionth is about 0.09 seconds.
  EXPECT_NEAR(item->LastSeen, 44999.25, 1e-6);
  EXPECT_EQ(item->LastRetrieved, Never) << "the cache file's time, not the line's";

  // A field that is no date under the current formats reads as Never; the load has told of it.
  Cache->SetValue(QString::number(item->CacheID), "31.31.31|" + DateTimeToText(44999.25) + "|x|y");
  Cache->GetCacheIndexItem(item.get());
  EXPECT_EQ(item->LastChanged, Never);
  // One bad field does not spoil its neighbour.
  EXPECT_NEAR(item->LastSeen, 44999.25, 1e-6);
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(CacheIndexWriteBack, AChangeIsWrittenWithinSecondsOnceForABurst) {
  TTestHome home;
  EXPECT_FALSE(Cache->WriteBackPending());
  auto item = PageItem("http://a/", "A");
  item->LastChanged = 45000.25;
  item->LastSeen = 45000.25;
  // Fifty updates leave one write pending, not fifty.
  for (int i = 0; i < 50; ++i) Cache->UpdateCacheIndexItem(item.get());
  EXPECT_TRUE(Cache->WriteBackPending());
  // The wait is in milliseconds, so between one and five seconds.
  EXPECT_GE(Cache->WriteBackWait(), 1000);
  EXPECT_LE(Cache->WriteBackWait(), 5000);
  EXPECT_EQ(IndexText(), "LastID=1000000\r\n");  // nothing on disk before the wait is over
  // Called by hand in place of waiting for the time to run out.
  Cache->TimedWriteBack();
  EXPECT_FALSE(Cache->WriteBackPending());
  // The counter has moved as well, because PageItem drew an ID.
  EXPECT_EQ(IndexText(), "LastID=1000001\r\n1000001=" + DateTimeToText(45000.25) + "|" +
                             DateTimeToText(45000.25) + "|http://a/|A\r\n");
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(CacheIndexWriteBack, AFullDiskKeepsTheOldIndexAndIsToldOnceUntilAWriteSucceeds) {
  TTestHome home;
  auto item = PageItem("http://a/", "A");
  const auto failingWrite = [&] {
    // Something new each time: an index the file already holds is not written at all.
    item->Title += QLatin1Char('!');
    Cache->UpdateCacheIndexItem(item.get());
    // Set only after the update, so that the journal entry still gets to disk and the index write
    // alone fails.
    TFileSizeLimit full(0);
    Cache->TimedWriteBack();
  };
  failingWrite();
  EXPECT_TRUE(Cache->WriteBackPending()) << "tried again";
  failingWrite();
  EXPECT_EQ(IndexText(), "LastID=1000000\r\n");
  // Only the journal and the old index are there: the failed write leaves no partial file.
  EXPECT_EQ(QDir(CacheDir).entryList(QDir::Files), (QStringList{"index.journal", "index.txt"}));
  EXPECT_EQ(home.Dialogs().Texts("message"),
            QStringList{"The cache index could not be written: File too large. The old index is kept."});
  // The limit ended with the lambda, so this write succeeds, and the next failure is told anew.
  Cache->TimedWriteBack();
  EXPECT_TRUE(IndexText().contains("http://a/"));
  failingWrite();
  EXPECT_EQ(home.Dialogs().Texts("message").size(), 2);
}

TEST(CacheIndex, IdsStopAtTheLimitInsteadOfWrapping) {
  TTestHome home(false);
  EnsureCacheIndex();
  // One below the largest qint32, so exactly one ID is left.
  WriteFileBytes(CacheIndexFileName(), "LastID=2147483646\r\n");
  Cache = new TmyCache();
  EXPECT_EQ(Cache->NewCacheID(), 2147483647);
  auto refused = PageItem("http://a/", "A");
  TmyFolderItem folder(nullptr);  // draws and gives back nothing
  auto refusedAgain = PageItem("http://b/", "B");
  // 0 stands for having no ID, the same value a folder carries.
  EXPECT_EQ(refused->CacheID, 0);
  EXPECT_EQ(folder.CacheID, 0);
  EXPECT_EQ(refusedAgain->CacheID, 0);
  // Refused draws leave the counter where it is. One step further would overflow a signed 32-bit
  // number.
  EXPECT_EQ(Cache->LastID, 2147483647);
  EXPECT_EQ(home.Dialogs().Texts("message"),
            QStringList{"The cache has no IDs left, so new pages cannot be stored. Start a new cache folder "
                        "to store them again."});
  delete Cache;
  Cache = nullptr;
  // The counter is saved at the limit, so a later start does not hand out old IDs again.
  EXPECT_EQ(IndexText(), "LastID=2147483647\r\n");
}

TEST(CacheIndex, ADamagedIndexIsNamedInTheFailure) {
  // Damage is the text of the index file, except for the word folder, which is a switch for the
  // branch below.
  const struct {
    const char* Damage;
    const char* Said;
  } cases[] = {{"LastID=abc", "its LastID \"abc\" is no number"}, {"folder", "it is a folder"}};
  for (const auto& c : cases) {
    TTestHome home(false);
    EnsureCacheIndex();
    if (QString(c.Damage) == "folder") {
      // A folder cannot be made while a file has its name.
      QFile::remove(CacheIndexFileName());
      QDir().mkpath(CacheIndexFileName());
    } else {
      WriteFileBytes(CacheIndexFileName(), c.Damage);
    }
    // The constructor tells the reason in a dialog and then throws, so both are checked.
    EXPECT_THROW(TmyCache(), std::runtime_error) << c.Damage;
    EXPECT_EQ(home.Dialogs().Texts("message"),
              QStringList{"The cache index " + CacheIndexFileName() + " cannot be read: " + c.Said + "."});
  }
}

TEST(CacheIndexWriteBack, AnIndexTheFileHoldsIsNotWrittenAgainAndItsJournalBeginsAfresh) {
  TTestHome home;
  auto item = PageItem("http://a/", "A");
  Cache->UpdateCacheIndexItem(item.get());
  Cache->TimedWriteBack();
  // The inode shows whether the file was replaced: a new file put in its place would have another
  // one, even with the same text.
  const auto inode = [] {
    // The word struct is needed because stat is also the name of a function.
    struct stat status {};
    ::stat(QFile::encodeName(CacheIndexFileName()).constData(), &status);
    return status.st_ino;
  };
  const ino_t written = inode();
  // Taken right after a write-back, when the journal holds no changes yet.
  const QByteArray freshJournal = ReadFileBytes(CacheJournalFileName());
  // The same line again, as a retrieval that found nothing new may note it.
  Cache->UpdateCacheIndexItem(item.get());
  // Proves that the repeated line did reach the journal; otherwise its fresh state at the end
  // would show nothing.
  ASSERT_NE(ReadFileBytes(CacheJournalFileName()), freshJournal);
  // The deletion finds the index text equal to what the file holds, skips the write and still
  // starts the journal again.
  delete Cache;
  Cache = nullptr;
  EXPECT_EQ(inode(), written) << "written again";
  EXPECT_EQ(ReadFileBytes(CacheJournalFileName()), freshJournal);
  EXPECT_TRUE(IndexText().contains("http://a/|A\r\n"));
}
