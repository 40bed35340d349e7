// Long reads show a progress box whose Cancel keeps what was read; short ones show none.
#include <gtest/gtest.h>

#include "app/messages.h"
#include "documents/outlinefiles.h"
#include "model/kestitem.h"
#include "testsupport.h"

namespace {

// Writes one line per entry between the list marks, which lets the tests reckon from the number of
// lines read how many entries a stopped import has kept.
QByteArray BookmarkFile(int Entries) {
  QByteArray file = "<DL><p>\r\n";
  for (int i = 0; i < Entries; ++i)
    file += "    <DT><A HREF=\"http://host/" + QByteArray::number(i) + "\" >Page " + QByteArray::number(i) +
            "</A>\r\n";
  return file + "</DL><p>\r\n";
}

TEST(LongReads, AnImportOfThousandsOfLinesCanBeStoppedAndKeepsWhatItRead) {
  // A StopAt of -1 never presses Cancel. With 10 the stop comes after 10 * 20 = 200 lines, and
  // less the two lines of list marks that leaves 198 entries.
  const struct {
    int Entries;
    int StopAt;
    bool Box;
    int Kept;
  } cases[] = {{100, -1, false, 100}, {5000, -1, true, 5000}, {5000, 10, true, 10 * 20 - 2}};
  for (const auto& c : cases) {
    TTestHome home;
    WriteFileBytes(home.Path("bookmarks.htm"), BookmarkFile(c.Entries));
    home.Dialogs().StopProgressAt = c.StopAt;
    TFakeOwner owner;
    // A stopped import still counts as a success, unlike a stopped ReadDocument, which returns
    // false.
    EXPECT_TRUE(ImportBookmarks(&owner.Document, home.Path("bookmarks.htm")));
    EXPECT_EQ(home.Dialogs().Texts("progress"), c.Box ? QStringList{"Importing..."} : QStringList{})
        << c.Entries;
    // Two lines of list marks come before the entries; a stop comes after every 20th line.
    EXPECT_EQ(owner.Document.Outline1.ItemCount(), c.Kept) << c.Entries << ' ' << c.StopAt;
    if (c.Box) {
      EXPECT_EQ(home.Dialogs().ModalCountWhileProgress, 1) << "retrievals wait while the box is open";
      // The total may exceed the number of entries, because the lines of list marks are read too.
      EXPECT_GE(home.Dialogs().ProgressTotals.at(0), c.Entries);
    }
    // The count has to be back at 0 after a Cancel as well, or the automatic retrieval scan would
    // go on waiting.
    EXPECT_EQ(ModalMessageCount, 0);
    EXPECT_TRUE(home.Dialogs().Texts("message").isEmpty());
  }
}

TEST(LongReads, AStoppedDocumentKeepsItsFirstItemsWithoutAnErrorAndStaysUntitled) {
  TTestHome home;
  {
    // The writing owner lives in its own block, so the read below starts from an empty outline and
    // has nothing but the file to go by.
    TFakeOwner owner;
    for (int i = 0; i < 6000; ++i) {
      const QString title = QStringLiteral("Page %1").arg(i);
      auto item = std::make_unique<TmyKestrineItem>(&owner.Status);
      item->Title = title;
      item->Path = QStringLiteral("http://host/%1").arg(i);
      owner.Document.Outline1.Add(0, title, std::move(item));
    }
    ASSERT_TRUE(WriteDocument(&owner.Document, home.Path("big.pmo")));
  }
  // Set after the document is written, so that the stop falls in the read.
  home.Dialogs().StopProgressAt = 5;
  TFakeOwner owner;
  EXPECT_FALSE(ReadDocument(&owner.Document, home.Path("big.pmo"))) << "a partial read is no whole document";
  EXPECT_EQ(home.Dialogs().Texts("progress"), QStringList{"Loading..."});
  // No list marks come first here, so five steps of 20 give exactly 100 items.
  EXPECT_EQ(owner.Document.Outline1.ItemCount(), 5 * 20);
  EXPECT_TRUE(home.Dialogs().Texts("message").isEmpty()) << home.Dialogs().Texts().join('\n').toStdString();
  EXPECT_EQ(ModalMessageCount, 0);
}

}  // namespace
