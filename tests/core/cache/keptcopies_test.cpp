#include "cache/keptcopies.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/replacefile.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "model/kestitem.h"
#include "sizelimit_fixture.h"
#include "testsupport.h"

namespace {

constexpr qint32 Id = 1000001;
constexpr TDateTime Monday = 45000.25, Tuesday = 45001.5, Wednesday = 45002.75;

// The program replaces a cache file by renaming a new one over it, never by writing into it.
void Keep(const QByteArray& Bytes, TDateTime Changed) {
  QFile::remove(CacheFileName(Id));
  WriteFileBytes(CacheFileName(Id), Bytes);
  ASSERT_FALSE(KeepCurrentCopy(Id, Changed).isEmpty());
}

QStringList CacheFolder() {
  return QDir(CacheDir).entryList(QDir::Files, QDir::Name);
}

}  // namespace

TEST(KeptCopies, TheCopyToCompareIsTheOneLastSeenElseTheOldest) {
  TTestHome home;
  EXPECT_FALSE(CopyToCompare(Id, Monday).has_value());
  Keep("monday", Monday);
  Keep("tuesday", Tuesday);
  Keep("wednesday", Wednesday);
  const struct {
    TDateTime LastSeen;
    TDateTime Compared;
  } cases[] = {
      {Tuesday, Tuesday},
      // The index gives back a mark to the precision of its text only.
      {*TextToDateTime(DateTimeToText(Wednesday + 0.4 / 86400)), Wednesday},
      {Never, Monday},
      {Wednesday + 1, Monday},
  };
  for (const auto& c : cases) {
    const std::optional<TKeptCopy> copy = CopyToCompare(Id, c.LastSeen);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->Changed, c.Compared) << DateTimeToText(c.LastSeen).toStdString();
  }
}

TEST(KeptCopies, ACopyThatCannotBeReadWholeSaysWhy) {
  TTestHome home;
  Keep("a whole copy", Monday);
  Keep("cut short later", Tuesday);
  Keep(QByteArray(LargestCacheFile() + 1, 'x'), Wednesday);
  std::vector<TKeptCopy> kept = KeptCopies(Id);
  ASSERT_EQ(kept.size(), 3u);
  WriteFileBytes(kept[1].FileName, "cut");
  EXPECT_EQ(ReadKeptCopy(kept[0]).Data, "a whole copy");
  EXPECT_TRUE(ReadKeptCopy(kept[0]).Problem.isEmpty());
  EXPECT_EQ(ReadKeptCopy(kept[1]).Problem, "it is cut short");
  EXPECT_EQ(ReadKeptCopy(kept[2]).Problem, "it is larger than the cache holds");
  QFile::remove(kept[0].FileName);
  EXPECT_EQ(ReadKeptCopy(kept[0]).Problem, "it is missing");
  EXPECT_TRUE(ReadKeptCopy(kept[0]).Data.isEmpty());
}

TEST(KeptCopies, ACrashBeforeTheNewCopyReplacesTheOldLosesNoCopy) {
  TTestHome home;
  Settings.KeepCopies = 3;
  TmyKestrineItem item(nullptr);
  item.CacheID = Id;
  item.Path = "http://p/";
  WriteFileBytes(CacheFileName(Id), "old copy");
  // The run ends right after keeping the old copy, before the new one is written.
  ASSERT_FALSE(KeepCurrentCopy(Id, Monday).isEmpty());
  EXPECT_EQ(ReadFileBytes(CacheFileName(Id)), "old copy");
  // The next run stores the change again over what the crash left.
  item.Data = "new copy";
  item.DataSize = 8;
  WriteCacheFile(&item, Monday);
  EXPECT_EQ(ReadFileBytes(CacheFileName(Id)), "new copy");
  const std::vector<TKeptCopy> kept = KeptCopies(Id);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadKeptCopy(kept[0]).Data, "old copy");
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(KeptCopies, AFailedWriteLeavesTheCopiesAsTheyWere) {
  TTestHome home;
  Settings.KeepCopies = 2;
  TmyKestrineItem item(nullptr);
  item.CacheID = Id;
  item.Path = "http://p/";
  Keep("older", Monday);
  item.Data = "new copy";
  item.DataSize = 8;
  {
    // A full disk, as a file-size limit makes one.
    TFileSizeLimit limit(4);
    WriteCacheFile(&item, Tuesday);
  }
  EXPECT_EQ(ReadFileBytes(CacheFileName(Id)), "older");
  ASSERT_EQ(KeptCopies(Id).size(), 1u);
  EXPECT_EQ(KeptCopies(Id)[0].Changed, Monday);
}

TEST(KeptCopies, DroppingThemLeavesEverythingElseInTheCacheFolder) {
  TTestHome home;
  Keep("monday", Monday);
  Keep("tuesday", Tuesday);
  WriteFileBytes(CacheFileName(Id + 1), "another page");
  WriteFileBytes(CacheDir + "/" + QString::number(Id) + "_notours.kept", "not ours");
  const QStringList before = CacheFolder();
  DropKeptCopies(Id);
  QStringList expected = before;
  for (const TKeptCopy& copy : {TKeptCopy{Monday, 6, KeptCopyName(Id, Monday, 6)},
                                TKeptCopy{Tuesday, 7, KeptCopyName(Id, Tuesday, 7)}})
    expected.removeOne(QFileInfo(copy.FileName).fileName());
  EXPECT_EQ(CacheFolder(), expected);
  EXPECT_TRUE(QFile::exists(CacheFileName(Id)));
  // Nor does the start-up clean-up of temporary files take them for its own.
  EXPECT_FALSE(IsOurTemporaryName(QFileInfo(KeptCopyName(Id, Monday, 6)).fileName()));
}

TEST(KeptCopies, CopiesKeptByAnEarlierRunAreFoundAndKeptInOrder) {
  TTestHome home;
  // Left by an earlier run: found where the folder is first looked at.
  WriteFileBytes(KeptCopyName(Id, Tuesday, 7), "tuesday");
  WriteFileBytes(KeptCopyName(Id + 1, Monday, 6), "monday");
  WriteFileBytes(CacheFileName(Id), "wednesday");
  ASSERT_EQ(KeptCopies(Id).size(), 1u);
  EXPECT_EQ(KeptCopies(Id)[0].Changed, Tuesday);
  // A copy kept now goes in its place by time, and the oldest go first.
  Keep("monday", Monday);
  Keep("wednesday", Wednesday);
  std::vector<TKeptCopy> kept = KeptCopies(Id);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].Changed, Monday);
  EXPECT_EQ(kept[2].Changed, Wednesday);
  DropOldestCopies(Id, 1);
  kept = KeptCopies(Id);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadKeptCopy(kept[0]).Data, "wednesday");
  EXPECT_FALSE(QFile::exists(KeptCopyName(Id, Monday, 6)));
  EXPECT_EQ(KeptCopies(Id + 1).size(), 1u);
}
