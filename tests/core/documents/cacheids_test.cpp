/*
 * Runs AssignCacheIDs over outlines built by hand and reads back the ids the lines end up with.
 * The cache index and its LastID counter are shared state, so each test sets them before the call.
 */
#include "documents/cacheids.h"

#include <gtest/gtest.h>

#include "cache/cacheindex.h"
#include "documents/outlineload.h"
#include "documents_fixture.h"
#include "outline/outlinetree.h"

TEST(CacheIDs, OnlyTheNewLinesDrawInItemOrderWithinTheBounds) {
  TTestHome home;
  StoreCachedCopy(1400000, "http://elsewhere/");
  // Fresh ids are drawn from just above this counter, so the first one is 1000001.
  Cache->LastID = 1000000;
  TOutlineTree outline;
  const auto add = [&](bool Folder, const QString& Path, qint32 Stored) {
    std::unique_ptr<TmyOutlineItem> item;
    if (Folder)
      item = std::make_unique<TmyFolderItem>(nullptr);
    else
      item = std::make_unique<TmyKestrineItem>(nullptr);
    item->Path = Path;
    item->CacheID = Stored;
    AppendLine(outline, Path, std::move(item), 1);
  };
  add(false, "http://before/", 777);
  add(true, "", 1600000);
  add(false, "http://here/", 1400000);  // the index gives that id to another path
  add(false, "http://none/", 0);
  add(false, "http://huge/", 1000000000);
  add(false, "http://kept/", 1300000);
  AssignCacheIDs(outline, 2, true);
  QList<qint32> ids;
  for (int line = 1; line <= outline.ItemCount(); ++line) ids << outline.Data(line)->CacheID;
  EXPECT_EQ(ids, (QList<qint32>{777, 0, 1000001, 1000002, 1000003, 1300000}));
  EXPECT_EQ(Cache->LastID, 1300000);
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(CacheIDs, AStoredIDThatAnotherItemHoldsIsNotTakenTwice) {
  TTestHome home;
  StoreCachedCopy(1000005, "http://elsewhere/");
  Cache->LastID = 1000000;
  TOutlineTree outline;
  const auto add = [&](const QString& Path, qint32 Stored) {
    auto item = std::make_unique<TmyKestrineItem>(nullptr);
    item->Path = Path;
    item->CacheID = Stored;
    AppendLine(outline, Path, std::move(item), 1);
  };
  add("http://before/", 1000009);   // already in the outline
  add("http://refused/", 1000005);  // the index gives 1000005 to another path: a fresh 1000001
  add("http://same-as-fresh/", 1000001);
  add("http://same-as-before/", 1000009);
  AssignCacheIDs(outline, 2, true);
  QSet<qint32> ids;
  for (int line = 1; line <= outline.ItemCount(); ++line) ids.insert(outline.Data(line)->CacheID);
  // A set drops duplicates, so equal sizes mean that no two lines share an id.
  EXPECT_EQ(ids.size(), outline.ItemCount());
  EXPECT_EQ(outline.Data(2)->CacheID, 1000001);
}
