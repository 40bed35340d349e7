/*
 * Checks how unread items are counted per folder, visited in turn and marked as read. An item with
 * a change stops counting once its LastSeen has caught up with its LastChanged, and a folder
 * counts the items at any depth below it. The fixture builds one outline with five unread items,
 * and the tests drive it through the owner's commands, which act on the selected line, so a test
 * selects a line before it deletes or marks.
 */
#include "outline/unread.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "cache/keptcopies.h"
#include "outline_fixture.h"

namespace {

class UnreadTest : public testing::Test {
 protected:
  UnreadTest() {
    Settings.DeleteFolderConfirm = false;
    Settings.DeleteItemConfirm = false;
    // Folders closed, so the counts are what the outline shows.
    BuildOutline(Owner,
                 {"News/:1", "One:2", "Two:2", "Deep/:2", "Three:3", "Read:2", "Top:1", "Mail/:1", "Four:2"});
    // Read and the folders are left out and get no change time, so they must not count: News holds
    // four items but starts at 3.
    for (const char* title : {"One", "Two", "Three", "Top", "Four"}) {
      TmyOutlineItem* item = Item(title);
      item->Path = QString("http://127.0.0.1/") + title;
      DrawCacheID(item);
      item->LastChanged = 45000.5;
    }
  }
  // The line is looked up by title on each call, since deletions shift the line numbers.
  TmyOutlineItem* Item(const QString& Title) { return Owner.Document.Outline1.Data(LineOf(Owner, Title)); }
  int Count(const QString& Folder) { return UnreadCount(Owner.Document.Outline1, LineOf(Owner, Folder)); }
  QString Selected() { return Owner.Document.Outline1.Data(Owner.Document.Outline1.SelectedItem())->Title; }

  TTestHome Home;
  TCommandsOwner Owner;
};

}  // namespace

TEST_F(UnreadTest, FolderCountsFallAsItemsAreReadOrDeleted) {
  EXPECT_EQ(Count("News"), 3);
  EXPECT_EQ(Count("Deep"), 1);
  EXPECT_EQ(Count("Mail"), 1);
  Item("One")->LastSeen = Item("One")->LastChanged;
  EXPECT_EQ(Count("News"), 2);
  Owner.Document.Outline1.SetSelectedItem(LineOf(Owner, "Deep"));
  // Deleting the folder Deep takes Three with it, so News falls from 2 to 1.
  Owner.Commands.DeleteSelected();
  EXPECT_EQ(Count("News"), 1);
  Owner.Document.Outline1.SetSelectedItem(LineOf(Owner, "Two"));
  Owner.Commands.DeleteSelected();
  EXPECT_EQ(Count("News"), 0);
}

TEST_F(UnreadTest, NextUnreadItemWalksInTreeOrderOpeningFoldersAndGoesRound) {
  Owner.Document.Outline1.SetSelectedItem(1);
  QStringList visited;
  // Five items are unread, so the sixth step has to come round to One. It can, because selecting
  // an item this way does not mark it as read.
  for (int k = 0; k < 6; ++k) {
    Owner.Commands.SelectNextUnread();
    visited << Selected();
    for (int parent = Owner.Document.Outline1.Parent(Owner.Document.Outline1.SelectedItem()); parent != 0;
         parent = Owner.Document.Outline1.Parent(parent))
      EXPECT_TRUE(Owner.Document.Outline1.Expanded(parent)) << visited.back().toStdString();
  }
  EXPECT_EQ(visited, QStringList({"One", "Two", "Three", "Top", "Four", "One"}));

  // The selection is on One, which is no folder, so the whole outline is marked and the next
  // search leaves the selection where it is.
  Owner.Commands.MarkAllRead();
  Owner.Commands.SelectNextUnread();
  EXPECT_EQ(Selected(), "One");
  EXPECT_EQ(Owner.Status.StatusText(), "No unread items.");
}

TEST_F(UnreadTest, MarkAllReadMarksTheSelectedFolderOrTheWholeOutlineAndRewritesTheIndex) {
  Owner.Document.Outline1.SetSelectedItem(LineOf(Owner, "Deep"));
  Owner.Commands.MarkAllRead();
  EXPECT_EQ(Count("News"), 2);
  EXPECT_EQ(Count("Deep"), 0);
  // The first two fields of the entry, the change time and the seen time, are equal once the item
  // is read. One lies outside the selected folder, so no entry is written for it.
  EXPECT_EQ(Cache->Value(QString::number(Item("Three")->CacheID)).section('|', 0, 1),
            DateTimeToText(45000.5) + "|" + DateTimeToText(45000.5));
  EXPECT_TRUE(Cache->Value(QString::number(Item("One")->CacheID)).isEmpty());

  Owner.Document.Outline1.SetSelectedItem(LineOf(Owner, "Top"));
  Owner.Commands.MarkAllRead();
  for (const char* folder : {"News", "Mail"}) EXPECT_EQ(Count(folder), 0) << folder;
  EXPECT_FALSE(IsUnread(Item("Top")));
}

TEST_F(UnreadTest, DeletingAnItemDropsItsEarlierCopiesOnly) {
  TmyOutlineItem* one = Item("One");
  WriteFileBytes(CacheFileName(one), "copy");
  ASSERT_FALSE(KeepCurrentCopy(one->CacheID, 45000.25, 4).isEmpty());
  // Written again so that the last check has a current copy to find, whatever KeepCurrentCopy did
  // with the first file.
  WriteFileBytes(CacheFileName(one), "copy");
  Owner.Document.Outline1.SetSelectedItem(LineOf(Owner, "One"));
  // The id is copied first because the item must not be read through the pointer after its
  // deletion.
  const qint32 id = one->CacheID;
  Owner.Commands.DeleteSelected();
  EXPECT_TRUE(KeptCopies(id).empty());
  EXPECT_TRUE(QFile::exists(CacheFileName(id)));
}
