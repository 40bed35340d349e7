/*
 * Checks the rules an outline item keeps about its own state: its starting values, its access
 * data, what a new path clears, and the retrieving flag. Cache numbers come from the shared Cache,
 * and the flag reports to the owner's status, so each test sets up a fresh home first.
 */
#include "model/kestitem.h"

#include <gtest/gtest.h>

#include "app/messages.h"
#include "cache/cacheindex.h"
#include "testsupport.h"

TEST(OutlineItem, StartsAsTheTableSays) {
  TTestHome home;
  TmyKestrineItem page(nullptr);
  DrawCacheID(&page);
  EXPECT_EQ(page.Title, "Untitled");
  EXPECT_EQ(page.RetrieveMode, 3);
  EXPECT_EQ(page.RetrieveScale, 2);
  EXPECT_EQ(page.RetrieveCount, 5);
  for (TDateTime t : {page.LastRetrieved, page.RetrievalStarted, page.LastChanged, page.LastSeen})
    EXPECT_EQ(t, Never);
  EXPECT_EQ(page.CacheID, 1000001);
  EXPECT_TRUE(page.CacheLoaded);
  // A folder has no copy to store: it gets 0, and drawing for it must not use up a number.
  const qint32 last = Cache->LastID;
  TmyFolderItem folder(nullptr);
  DrawCacheID(&folder);
  EXPECT_TRUE(folder.IsFolder);
  EXPECT_EQ(folder.CacheID, 0);
  EXPECT_EQ(Cache->LastID, last);
}

TEST(OutlineItem, AccessIsCutOrDropped) {
  TTestHome home;
  TmyKestrineItem page(nullptr);
  // Both parts are cut to 30 characters; 31 is the first length that loses one.
  page.SetAccess(QString(40, 'u'), QString(31, 'p'));
  ASSERT_TRUE(page.Access);
  EXPECT_EQ(page.Access->UserName, QString(30, 'u'));
  EXPECT_EQ(page.Access->Password, QString(30, 'p'));
  // Without a user name the password is dropped too, and the earlier access data does not survive.
  page.SetAccess("", "secret");
  EXPECT_FALSE(page.Access);
}

TEST(OutlineItem, ANewPathForgetsTheCopyButKeepsTheId) {
  TTestHome home;
  TmyKestrineItem page(nullptr);
  page.Path = "http://a/";
  page.Data = "HTTP/1.0 200 OK\r\n\r\nx";
  page.DataSize = page.Data.size();
  page.Changed = true;
  page.LastChanged = page.LastRetrieved = page.LastSeen = 45000.0;
  const qint32 id = page.CacheID;

  // Setting the same path again is no change, so the copy stays.
  page.SetPath("http://a/");
  EXPECT_EQ(page.DataSize, page.Data.size());
  EXPECT_TRUE(page.Changed);

  page.SetPath("http://A/");
  EXPECT_TRUE(page.Data.isEmpty());
  EXPECT_EQ(page.DataSize, 0);
  EXPECT_FALSE(page.Changed);
  EXPECT_EQ(page.LastChanged, Never);
  EXPECT_EQ(page.LastRetrieved, Never);
  EXPECT_EQ(page.LastSeen, Never);
  EXPECT_EQ(page.CacheID, id);
}

TEST(OutlineItem, RetrievingFlagMovesTheOwnersLevel) {
  TTestHome home;
  TFakeOwner owner;
  TmyKestrineItem page(&owner.Status);
  page.SetRetrieving(true);
  EXPECT_EQ(owner.Status.GetFormRetrievalLevel(), 1);
  EXPECT_EQ(owner.OutlineRepaints, 1);
  // Setting the flag to the value it already has shows an error and leaves the level alone;
  // otherwise one page could count twice and the level would not return to 0.
  page.SetRetrieving(true);
  EXPECT_EQ(owner.Status.GetFormRetrievalLevel(), 1);
  page.SetRetrieving(false);
  page.SetRetrieving(false);
  EXPECT_EQ(owner.Status.GetFormRetrievalLevel(), 0);
  EXPECT_EQ(home.Dialogs().Texts("message"),
            (QStringList{MessageWithRequest("ERROR - Retrieving flag already true."),
                         MessageWithRequest("ERROR - Retrieving flag already false.")}));
}
