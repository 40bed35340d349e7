/*
 * Checks the earlier copies of a page kept beside its current cache file, each under a name that
 * carries page id, change time and size. A current copy is renamed to its kept name, the new one
 * takes the freed name, and surplus copies go in a separate drop afterwards. KeepCopies counts the
 * current copy too, so a setting of 2 leaves one kept copy. The tests work through the globals
 * Settings and CacheDir, so a test home comes first.
 */
#include "cache/keptcopies.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/replacefile.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "model/kestitem.h"
#include "retrieval_fixture.h"
#include "sizelimit_fixture.h"
#include "testsupport.h"

namespace {

constexpr qint32 Id = 1000001;
// Days with a fraction for the time of day: .25 is 06:00, .5 is 12:00 and .75 is 18:00. The tests
// rely on their rising order.
constexpr TDateTime Monday = 45000.25, Tuesday = 45001.5, Wednesday = 45002.75;

// The program replaces a cache file by renaming a new one over it, never by writing into it.
void Keep(const QByteArray& Bytes, TDateTime Changed) {
  QFile::remove(CacheFileName(Id));
  WriteFileBytes(CacheFileName(Id), Bytes);
  // Takes the file away from its current name, which is why the bytes are written there again on
  // the next line. When Keep returns, the kept and the current copy hold the same bytes. A failed
  // ASSERT ends only Keep, and the calling test goes on.
  ASSERT_FALSE(KeepCurrentCopy(Id, Changed, Bytes.size()).isEmpty());
  WriteFileBytes(CacheFileName(Id), Bytes);
}

QStringList CacheFolder() {
  return QDir(CacheDir).entryList(QDir::Files, QDir::Name);
}

QByteArray Page(int Version) {
  return HttpResponse("<p>version " + QByteArray::number(Version) + "</p>");
}

// Earlier copies kept over real retrievals from a scripted server on 127.0.0.1.
class KeptCopiesOfRetrievals : public RetrievalTest {};

}  // namespace

TEST(KeptCopies, TheCopyToCompareIsTheOneLastSeenElseTheOldest) {
  TTestHome home;
  Settings.KeepCopies = 4;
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
  // A mark that matches no kept copy falls back to the oldest and not to the nearest: Wednesday
  // plus one day gives Monday, so the comparison reaches back as far as the kept copies do.
  for (const auto& c : cases) {
    const std::optional<TKeptCopy> copy = CopyToCompare(Id, c.LastSeen);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->Changed, c.Compared) << DateTimeToText(c.LastSeen).toStdString();
  }
}

TEST(KeptCopies, ACopyThatCannotBeReadWholeSaysWhy) {
  TTestHome home;
  Settings.KeepCopies = 4;
  Keep("a whole copy", Monday);
  Keep("cut short later", Tuesday);
  Keep(QByteArray(LargestCacheFile() + 1, 'x'), Wednesday);
  std::vector<TKeptCopy> kept = KeptCopies(Id);
  ASSERT_EQ(kept.size(), 3u);
  // The name still promises 15 bytes and the file now holds 3, which is how a cut copy is told.
  WriteFileBytes(kept[1].FileName, "cut");
  EXPECT_EQ(ReadKeptCopy(kept[0]).Data, "a whole copy");
  EXPECT_TRUE(ReadKeptCopy(kept[0]).Problem.isEmpty());
  EXPECT_EQ(ReadKeptCopy(kept[1]).Problem, "it is cut short");
  EXPECT_EQ(ReadKeptCopy(kept[2]).Problem, "it is larger than the cache holds");
  // The list was taken before, so its entry now names a file that is gone; reading it must report
  // that and return no data.
  QFile::remove(kept[0].FileName);
  EXPECT_EQ(ReadKeptCopy(kept[0]).Problem, "it is missing");
  EXPECT_TRUE(ReadKeptCopy(kept[0]).Data.isEmpty());
}

TEST(KeptCopies, ACopyKeptByAKilledRunIsTheCurrentOneAtTheNextStart) {
  TTestHome home;
  Settings.KeepCopies = 2;
  Keep("monday", Monday);
  WriteFileBytes(CacheFileName(Id), "tuesday");
  // Killed after the current copy took its kept name, before the new copy took the free one.
  ASSERT_FALSE(KeepCurrentCopy(Id, Tuesday, 7).isEmpty());
  WriteFileBytes(CacheFileName(Id + 1), "another page");
  ASSERT_FALSE(QFile::exists(CacheFileName(Id)));
  // Page Id has no current file, so its newest kept copy takes that name back; a second copy left
  // under the kept name would make the list below two long. Page Id + 1 has its file and is left
  // alone.
  RestoreInterruptedCopies();
  EXPECT_EQ(ReadFileBytes(CacheFileName(Id)), "tuesday");
  const std::vector<TKeptCopy> kept = KeptCopies(Id);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadKeptCopy(kept[0]).Data, "monday");
  EXPECT_EQ(ReadFileBytes(CacheFileName(Id + 1)), "another page");
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(KeptCopies, WhatIsKeptPastKeepCopiesGoesAtTheNextDropOnly) {
  for (const int keep : {1, 2}) {
    TTestHome home;
    Settings.KeepCopies = keep;
    TmyKestrineItem item(nullptr);
    item.CacheID = Id;
    item.Path = "http://p/";
    // Left past the setting by a run killed before its drop.
    WriteFileBytes(KeptCopyName(Id, Monday, 6), "monday");
    WriteFileBytes(KeptCopyName(Id, Tuesday, 7), "tuesday");
    WriteFileBytes(CacheFileName(Id), "wednesday");
    item.Data = "thursday";
    item.DataSize = 8;
    // TReplacedCopy gives the change time and size from which the replaced copy's name is made;
    // wednesday is 9 bytes long.
    ASSERT_FALSE(WriteCacheFile(&item, TReplacedCopy{Wednesday, 9}));
    // Storing the copy only renames: the old one is kept whatever the setting, and nothing is dropped.
    EXPECT_EQ(ReadFileBytes(CacheFileName(Id)), "thursday");
    EXPECT_EQ(QDir(CacheDir).entryList({"*.kept"}, QDir::Files).size(), 3) << keep;
    DropSurplusCopies();
    const std::vector<TKeptCopy> kept = KeptCopies(Id);
    // With keep 1 all three kept copies go; with keep 2 monday and tuesday go and wednesday stays.
    ASSERT_EQ(kept.size(), static_cast<size_t>(keep - 1)) << keep;
    if (keep == 2) {
      EXPECT_EQ(ReadKeptCopy(kept[0]).Data, "wednesday");
    }
    EXPECT_EQ(QDir(CacheDir).entryList({"*.kept"}, QDir::Files).size(), keep - 1);
  }
}

TEST(KeptCopies, APageDroppedSoonLosesItsOldestFilesByTheNextDropAndKeepsTheNewest) {
  TTestHome home;
  Settings.KeepCopies = 2;
  Keep("monday", Monday);
  Keep("tuesday", Tuesday);
  Keep("wednesday", Wednesday);
  DropSurplusCopiesSoon(Id);
  DropSurplusCopies();
  EXPECT_FALSE(QFile::exists(KeptCopyName(Id, Monday, 6)));
  EXPECT_FALSE(QFile::exists(KeptCopyName(Id, Tuesday, 7)));
  EXPECT_TRUE(QFile::exists(KeptCopyName(Id, Wednesday, 9)));
  ASSERT_EQ(KeptCopies(Id).size(), 1u);
  EXPECT_EQ(KeptCopies(Id)[0].Changed, Wednesday);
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
    // The 8 new bytes do not fit under the limit of 4. The limit ends with the block, so what
    // follows can use files as usual.
    WriteCacheFile(&item, TReplacedCopy{Tuesday, 5});
  }
  EXPECT_EQ(ReadFileBytes(CacheFileName(Id)), "older");
  // No entry for Tuesday may remain, or the page's current bytes would be listed as an earlier
  // copy.
  ASSERT_EQ(KeptCopies(Id).size(), 1u);
  EXPECT_EQ(KeptCopies(Id)[0].Changed, Monday);
}

TEST(KeptCopies, DroppingThemLeavesEverythingElseInTheCacheFolder) {
  TTestHome home;
  Keep("monday", Monday);
  Keep("tuesday", Tuesday);
  WriteFileBytes(CacheFileName(Id + 1), "another page");
  // Has the page's id in front and the right ending, but no time and size between them, so it must
  // not count as a kept copy.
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
  Settings.KeepCopies = 4;
  // Left by an earlier run: found where the folder is first looked at.
  WriteFileBytes(KeptCopyName(Id, Tuesday, 7), "tuesday");
  WriteFileBytes(KeptCopyName(Id + 1, Monday, 6), "monday");
  WriteFileBytes(CacheFileName(Id), "wednesday");
  ASSERT_EQ(KeptCopies(Id).size(), 1u);
  EXPECT_EQ(KeptCopies(Id)[0].Changed, Tuesday);
  // A copy kept now goes in its place by time, and the oldest go first.
  Keep("monday", Monday);
  Keep("wednesday", Wednesday);
  // The monday copy was kept after the tuesday one was found, yet stands first: order comes from
  // the change time, not from the order of keeping.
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

TEST(KeptCopies, AKeptNameGivesBackItsTimeToTheMillisecondAndNamesNotOursAreLeftAlone) {
  TTestHome home;
  Settings.KeepCopies = 9;
  // Gives 09:04:05.678: 06:00 from Monday plus 3 h, 4 min and 5.678 s.
  const TDateTime exact = Monday + (3 * 3600 + 4 * 60 + 5.678) / 86400.0;
  WriteFileBytes(KeptCopyName(Id, exact, 4), "copy");
  const QString prefix = CacheDir + "/" + QString::number(Id);
  // In order: a digit short, month 13, a letter after the digits, hour 25, a negative size, no
  // size at all. None of these names may be listed as a copy.
  for (const char* other :
       {"_2023030103040567_4.kept", "_20231301030405678_4.kept", "_2023030103040567x_4.kept",
        "_20230301250405678_4.kept", "_20230301030405678_-4.kept", "_20230301030405678.kept"})
    WriteFileBytes(prefix + other, "not ours");
  const std::vector<TKeptCopy> kept = KeptCopies(Id);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(DateTimeToQDateTime(kept[0].Changed), DateTimeToQDateTime(exact));
  EXPECT_EQ(kept[0].Size, 4);
}

TEST_F(KeptCopiesOfRetrievals, KeepCopiesHoldsThatManyCopiesWithTheirChangeTimes) {
  for (const int keep : {1, 2, 5}) {
    Settings.KeepCopies = keep;
    TScriptedServer server;
    for (int version = 1; version <= 7; ++version) server.Responses.push_back(Page(version));
    TmyOutlineItem* item = AddItem(server.Url("/p"));
    std::vector<TDateTime> changes;
    for (int version = 1; version <= 7; ++version) {
      // Gives each version its own change time, which is part of the kept name.
      Home.Clock().AdvanceSeconds(60);
      Retrieve(item);
      ASSERT_TRUE(item->Changed);
      changes.push_back(item->LastChanged);
    }
    EXPECT_EQ(ReadFileBytes(CacheFileName(item)), Page(7)) << keep;
    const std::vector<TKeptCopy> kept = KeptCopies(item->CacheID);
    ASSERT_EQ(kept.size(), static_cast<size_t>(keep - 1)) << keep;
    for (size_t k = 0; k < kept.size(); ++k) {
      // Oldest first: with 5 kept, versions 3 to 6.
      const int version = 7 - keep + 1 + static_cast<int>(k);
      // The name holds the time to the millisecond.
      EXPECT_NEAR(kept[k].Changed, changes[static_cast<size_t>(version - 1)], 0.5 / 86400000) << keep;
      EXPECT_EQ(ReadKeptCopy(kept[k]).Data, Page(version)) << keep;
    }
  }
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

TEST_F(KeptCopiesOfRetrievals, AnUnchangedRetrievalKeepsNothingAndAChangeKeepsTheCopyOnDisk) {
  Settings.KeepCopies = 3;
  TScriptedServer server;
  // The second differs only in its Date line, so memory holds it while the cache file keeps the first.
  server.Responses = {Page(1), HttpResponse("<p>version 1</p>", "Tue, 17 Dec 1996 08:00:01 GMT"), Page(2)};
  TmyOutlineItem* item = AddItem(server.Url("/p"));
  Retrieve(item);
  const TDateTime firstChange = item->LastChanged;
  Home.Clock().AdvanceSeconds(60);
  Retrieve(item);
  EXPECT_FALSE(item->Changed);
  EXPECT_TRUE(KeptCopies(item->CacheID).empty());
  Home.Clock().AdvanceSeconds(60);
  Retrieve(item);
  const std::vector<TKeptCopy> kept = KeptCopies(item->CacheID);
  ASSERT_EQ(kept.size(), 1u);
  // The time is that of the first retrieval, as the second counted as unchanged and left the cache
  // file and its change time alone.
  EXPECT_NEAR(kept[0].Changed, firstChange, 0.5 / 86400000);
  EXPECT_EQ(ReadKeptCopy(kept[0]).Data, Page(1));
}
