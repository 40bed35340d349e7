/*
 * Exercises the editing commands of an outline: describing and opening the selected line, keys,
 * insertion, moves, deletion and drag and drop. Each outline is built from strings such as
 * "Sub/:2+", where the slash marks a folder, the number is the level and the plus opens it. A
 * command then acts on the selected line, and the result is read back as dumped text, which leaves
 * out the plus. What the commands ask of their owner is compared as strings in Requests, and
 * dialogs are answered and recorded through the test home. Line numbers start at 1, and 0 means
 * that no line is selected.
 */
#include <gtest/gtest.h>

#include "app/datetime.h"
#include "app/dialogs.h"
#include "app/settings.h"
#include "outline/outlinerows.h"
#include "outline/outlineview.h"
#include "outline_fixture.h"

namespace {

// Shared fixture whose helpers address lines by title, because line numbers shift as soon as a
// command inserts, moves or deletes something. Titles therefore have to be unique within an
// outline.
class OutlineEditTest : public testing::Test {
 protected:
  void Select(const QString& Title) { Owner.Document.Outline1.SetSelectedItem(LineOf(Owner, Title)); }
  // Gives an empty string when nothing is selected, so Data is asked only for a real line.
  QString Selected() const {
    const int k = Owner.Document.Outline1.SelectedItem();
    return k > 0 ? Owner.Document.Outline1.Data(k)->Title : QString();
  }
  // The outline keeps the item, so the pointer is good only until that line is deleted. The tests
  // look it up again each time instead of storing it.
  TmyOutlineItem* Item(const QString& Title) { return Owner.Document.Outline1.Data(LineOf(Owner, Title)); }

  // Declared before Owner, so the test home is set up first and is still there while Owner is
  // being destroyed.
  TTestHome Home;
  TCommandsOwner Owner;
};

TEST_F(OutlineEditTest, ClickPutsTheSelectedLineIntoTheStatusLine) {
  BuildOutline(Owner, {"News/:1+", "Page:2", "Noted:2"});
  Item("Page")->Path = "http://example.org/";
  Item("Noted")->Comment = "read on Mondays";
  Select("Page");
  Owner.Commands.DescribeSelection();
  EXPECT_EQ(Owner.Status.StatusText(), "(not retrieved)    http://example.org/");
  EXPECT_EQ(Owner.Status.StatusItem, Item("Page"));

  // Setting LastChanged is enough to replace "(not retrieved)" with the date. The four blanks
  // before the path stay.
  Item("Page")->LastChanged = 45000.25;
  Owner.Commands.DescribeSelection();
  EXPECT_EQ(Owner.Status.StatusText(),
            "Last Change: " + DateTimeToText(45000.25) + "    http://example.org/");

  // A comment is shown without taking the status line away from the page it describes.
  Select("Noted");
  Owner.Commands.DescribeSelection();
  EXPECT_EQ(Owner.Status.StatusText(), "read on Mondays");
  EXPECT_EQ(Owner.Status.StatusItem, Item("Page"));

  // A folder without a comment empties the text and also clears StatusItem, whereas the commented
  // line before it left StatusItem on Page.
  Select("News");
  Owner.Commands.DescribeSelection();
  EXPECT_EQ(Owner.Status.StatusText(), "");
  EXPECT_EQ(Owner.Status.StatusItem, nullptr);
}

TEST_F(OutlineEditTest, DoubleClickFollowsTheSetting) {
  BuildOutline(Owner, {"Box/:1", "Page:1"});
  // A null Request stands for a setting that asks for nothing. The value 7 shows that a number
  // outside the handled ones is ignored without a dialog.
  const struct {
    int Setting;
    const char* Request;
  } cases[] = {{0, "show Page"}, {1, "browser Page"}, {2, "edit Page"}, {3, "retrieve Page"}, {7, nullptr}};
  for (const auto& c : cases) {
    Owner.Requests.clear();
    Settings.DoubleClick = static_cast<qint16>(c.Setting);
    Select("Page");
    Owner.Commands.OpenSelected();
    EXPECT_EQ(Owner.Requests, c.Request ? QStringList{c.Request} : QStringList{}) << c.Setting;
    // Requests is not cleared between the two lines, so the count must stay at what Page alone
    // produced: 1 for a handled setting, 0 for 7.
    Select("Box");
    Owner.Commands.OpenSelected();
    EXPECT_EQ(Owner.Requests.size(), c.Request ? 1 : 0) << "a folder asks for nothing";
  }
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

TEST_F(OutlineEditTest, EnterDoesWhatADoubleClickDoes) {
  BuildOutline(Owner, {"Box/:1", "Inside:2", "Page:1"});
  Settings.DoubleClick = 2;
  // The main Return key and the keypad Enter key have different Qt codes, so both have to be
  // handled.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    Owner.Requests.clear();
    Select("Page");
    EXPECT_TRUE(Owner.Commands.HandleKey(key));
    EXPECT_EQ(Owner.Requests, QStringList{"edit Page"});
  }
  // On a folder the key toggles: Box starts closed, the first press opens it and the second closes
  // it. Requests still holds the one entry from the last loop pass.
  Select("Box");
  EXPECT_TRUE(Owner.Commands.HandleKey(Qt::Key_Return));
  EXPECT_TRUE(Owner.Document.Outline1.Expanded(LineOf(Owner, "Box")));
  EXPECT_TRUE(Owner.Commands.HandleKey(Qt::Key_Return));
  EXPECT_FALSE(Owner.Document.Outline1.Expanded(LineOf(Owner, "Box")));
  EXPECT_EQ(Owner.Requests, QStringList{"edit Page"}) << "a folder asks for nothing";
  // With no selection the key still counts as handled.
  Owner.Document.Outline1.SetSelectedItem(0);
  EXPECT_TRUE(Owner.Commands.HandleKey(Qt::Key_Return));
  EXPECT_TRUE(Home.Dialogs().Shown.empty()) << "nothing selected is no error";
}

TEST_F(OutlineEditTest, LeftAndRightOpenCloseAndWalkFolders) {
  BuildOutline(Owner, {"Top/:1+", "Sub/:2", "Deep:3", "Page:2"});
  Select("Sub");
  // Right works in two steps: the first press opens the closed folder and leaves the selection
  // alone, the second moves to its first child.
  EXPECT_TRUE(Owner.Commands.HandleKey(Qt::Key_Right));
  EXPECT_TRUE(Owner.Document.Outline1.Expanded(LineOf(Owner, "Sub")));
  EXPECT_TRUE(Owner.Commands.HandleKey(Qt::Key_Right));
  EXPECT_EQ(Selected(), "Deep");
  // On a page item both keys are swallowed and do nothing.
  EXPECT_TRUE(Owner.Commands.HandleKey(Qt::Key_Left));
  EXPECT_EQ(Selected(), "Deep");
  // Left mirrors this: it closes Sub, then climbs to the parent Top. The third press closes Top,
  // and the fourth finds no parent and leaves the selection where it is.
  Select("Sub");
  EXPECT_TRUE(Owner.Commands.HandleKey(Qt::Key_Left));
  EXPECT_FALSE(Owner.Document.Outline1.Expanded(LineOf(Owner, "Sub")));
  EXPECT_TRUE(Owner.Commands.HandleKey(Qt::Key_Left));
  EXPECT_EQ(Selected(), "Top");
  EXPECT_TRUE(Owner.Commands.HandleKey(Qt::Key_Left));
  EXPECT_TRUE(Owner.Commands.HandleKey(Qt::Key_Left));
  EXPECT_EQ(Selected(), "Top") << "a top-level folder has nowhere to go";
  // False tells the caller that the key was not used here.
  EXPECT_FALSE(Owner.Commands.HandleKey(Qt::Key_Down));
}

// The folder becomes the last sibling at the selected level: with A at level 2 it lands behind B
// and ahead of After, which is at level 1. Unlike a new page, it does not take the selection.
TEST_F(OutlineEditTest, NewFolderGoesToTheEndOfTheSelectedLevel) {
  BuildOutline(Owner, {"Box/:1+", "A:2", "B:2", "After:1"});
  Select("A");
  Owner.Commands.NewFolder();
  EXPECT_EQ(DumpOutline(Owner), "Box/:1 A:2 B:2 Untitled/:2 After:1");
  EXPECT_EQ(Selected(), "A");
  EXPECT_TRUE(Owner.Document.Modified());
  EXPECT_EQ(Owner.Requests, QStringList{"edit Untitled"});
}

TEST_F(OutlineEditTest, NewItemComesRightAfterTheSelectedLine) {
  // The selected line decides the level. A folder takes the new item as its first child, so Box at
  // level 1 gives Untitled at level 2. A page item takes it as the next sibling, so B at level 3
  // gives level 3.
  const struct {
    QStringList Outline;
    QString Selected;
    QString Expected;
  } cases[] = {
      {{"Box/:1", "A:2", "After:1"}, "Box", "Box/:1 Untitled:2 A:2 After:1"},
      {{"Box/:1+", "Sub/:2+", "A:3", "B:3", "After:1"}, "B", "Box/:1 Sub/:2 A:3 B:3 Untitled:3 After:1"},
      {{"A:1", "B:1", "C:1"}, "A", "A:1 Untitled:1 B:1 C:1"},
      {{"A:1", "B:1"}, "B", "A:1 B:1 Untitled:1"},
  };
  for (const auto& c : cases) {
    // Each case gets its own owner, so requests, selection and the Modified flag cannot leak from
    // one case into the next.
    TCommandsOwner owner;
    BuildOutline(owner, c.Outline);
    owner.Document.Outline1.SetSelectedItem(LineOf(owner, c.Selected));
    owner.Commands.NewPage();
    EXPECT_EQ(DumpOutline(owner), c.Expected) << c.Selected.toStdString();
    const int added = LineOf(owner, "Untitled");
    EXPECT_EQ(owner.Document.Outline1.SelectedItem(), added);
    EXPECT_TRUE(owner.Document.Outline1.IsVisible(added)) << "a closed folder opens for its new first child";
    EXPECT_EQ(owner.Requests, QStringList{"edit Untitled"});
  }
}

TEST_F(OutlineEditTest, AGrabbedPageComesRightAfterTheSelectedLine) {
  // Placement follows the same rule as for a new page. In an empty outline, with nothing selected,
  // the item becomes a first line at level 1.
  const struct {
    QStringList Outline;
    QString Selected;  // empty: nothing selected
    QString Expected;
  } cases[] = {
      {{}, "", "Grabbed:1"},
      {{"A:1", "B:1"}, "A", "A:1 Grabbed:1 B:1"},
      {{"Box/:1", "A:2", "After:1"}, "Box", "Box/:1 Grabbed:2 A:2 After:1"},
  };
  for (const auto& c : cases) {
    TCommandsOwner owner;
    BuildOutline(owner, c.Outline);
    // An empty title must not reach LineOf, since no line carries it. Selecting 0 clears the
    // selection instead.
    owner.Document.Outline1.SetSelectedItem(c.Selected.isEmpty() ? 0 : LineOf(owner, c.Selected));
    owner.Commands.AddGrabbedItem("Grabbed", "http://127.0.0.1/g");
    EXPECT_EQ(DumpOutline(owner), c.Expected) << c.Selected.toStdString();
    const int added = LineOf(owner, "Grabbed");
    EXPECT_EQ(owner.Document.Outline1.SelectedItem(), added);
    const TmyOutlineItem* item = owner.Document.Outline1.Data(added);
    EXPECT_EQ(item->Path, "http://127.0.0.1/g");
    EXPECT_EQ(item->RetrieveMode, 3);  // the defaults of a new page item, not retrieved
    EXPECT_EQ(item->LastRetrieved, Never);
    EXPECT_GT(item->CacheID, 0);
    EXPECT_TRUE(owner.Document.Modified());
    // The caption and the status text are both updated by the command itself, without a separate
    // DescribeSelection call.
    EXPECT_EQ(owner.Status.Caption(), "Added item for \"Grabbed\".");
    EXPECT_EQ(owner.Status.StatusText(), "(not retrieved)    http://127.0.0.1/g");
    EXPECT_EQ(owner.Status.StatusItem, item);
    EXPECT_TRUE(owner.Requests.isEmpty()) << "a grabbed item opens no dialog";
  }
}

TEST_F(OutlineEditTest, LoadIntoBrowserNeedsASelectedLine) {
  BuildOutline(Owner, {"Box/:1", "Page:2"});
  // Nothing has been selected since the outline was built, so this call produces the message and
  // no request.
  Owner.Commands.SendSelectedToBrowser();
  EXPECT_EQ(Home.Dialogs().Texts(),
            QStringList{"You must select an item in the outline before your browser can load it."});
  Select("Box");
  Owner.Commands.SendSelectedToBrowser();  // a folder goes too, as the button always sent it
  // The popup commands use their own index and not the selection: Box is still selected here, yet
  // Page is sent. Index 0 sends nothing.
  Owner.Commands.PopupItemIndex = LineOf(Owner, "Page");
  Owner.Commands.SendPopupItemToBrowser();
  Owner.Commands.PopupItemIndex = 0;
  Owner.Commands.SendPopupItemToBrowser();
  EXPECT_EQ(Owner.Requests, QStringList({"browser Box", "browser Page"}));
  EXPECT_EQ(Home.Dialogs().Cursor(), TCursorShape::Default);
}

TEST_F(OutlineEditTest, MovesOutInUpAndDown) {
  const QStringList outline = {"F/:1+", "A:2", "B:2", "P:1", "G/:1", "C:2", "Q:1"};
  const struct {
    const char* Selected;
    // A pointer to member lets one loop run four different commands on the same starting outline.
    void (TOutlineCommands::*Command)();
    const char* Expected;  // nullptr: nothing changes and Modified stays false
  } cases[] = {
      {"B", &TOutlineCommands::MoveOut, "F/:1 A:2 B:1 P:1 G/:1 C:2 Q:1"},
      {"P", &TOutlineCommands::MoveOut, nullptr},
      {"Q", &TOutlineCommands::MoveIn, "F/:1 A:2 B:2 P:1 G/:1 C:2 Q:2"},
      {"G", &TOutlineCommands::MoveIn, nullptr},  // the line before at its level is a page item
      {"B", &TOutlineCommands::MoveIn, nullptr},
      {"A", &TOutlineCommands::MoveUp, "A:1 F/:1 B:2 P:1 G/:1 C:2 Q:1"},
      {"P", &TOutlineCommands::MoveUp, "F/:1 A:2 P:2 B:2 G/:1 C:2 Q:1"},
      {"F", &TOutlineCommands::MoveUp, nullptr},
      {"P", &TOutlineCommands::MoveDown, "F/:1 A:2 B:2 G/:1 C:2 P:1 Q:1"},
      {"B", &TOutlineCommands::MoveDown, "F/:1 A:2 P:2 B:2 G/:1 C:2 Q:1"},
      {"Q", &TOutlineCommands::MoveDown, nullptr},
  };
  // Moving up puts the line ahead of the visible line above and gives it that line's level: P
  // passes B and goes from level 1 to 2. Moving down lets the next visible line pass instead, so B
  // down gives the same outline as P up. A folder carries its children along, as P moving down
  // past the closed G shows, with C staying under G.
  for (const auto& c : cases) {
    TCommandsOwner owner;
    BuildOutline(owner, outline);
    // Dumped before the command, as the expected text for the cases where nothing may change.
    const QString before = DumpOutline(owner);
    owner.Document.Outline1.SetSelectedItem(LineOf(owner, c.Selected));
    (owner.Commands.*c.Command)();
    EXPECT_EQ(DumpOutline(owner), c.Expected ? QString(c.Expected) : before) << c.Selected;
    EXPECT_EQ(owner.Document.Modified(), c.Expected != nullptr) << c.Selected;
    EXPECT_EQ(owner.Document.Outline1.Data(owner.Document.Outline1.SelectedItem())->Title, c.Selected)
        << "the moved line stays selected";
  }
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

TEST_F(OutlineEditTest, FindersLookAcrossBranchesAndSkipHiddenLines) {
  BuildOutline(Owner, {"F/:1", "A:2", "G/:1+", "B:2", "C:1"});
  // The search for the same level runs backwards over all lines and ignores both folder borders
  // and visibility. B at level 2 thus finds A inside the closed F, while A has only F at level 1
  // before it and gets -1.
  EXPECT_EQ(Owner.Commands.FindPrevSameLevel(LineOf(Owner, "B")), LineOf(Owner, "A"))
      << "even a hidden line in another folder";
  EXPECT_EQ(Owner.Commands.FindPrevSameLevel(LineOf(Owner, "A")), -1);
  // The visible finders pass over A, because F is closed, and return -1 at either end of the
  // outline.
  EXPECT_EQ(Owner.Commands.FindPrevVisible(LineOf(Owner, "G")), LineOf(Owner, "F"));
  EXPECT_EQ(Owner.Commands.FindNextVisible(LineOf(Owner, "F")), LineOf(Owner, "G"));
  EXPECT_EQ(Owner.Commands.FindNextVisible(LineOf(Owner, "C")), -1);
  EXPECT_EQ(Owner.Commands.FindPrevVisible(1), -1);
}

TEST_F(OutlineEditTest, DeleteAsksFirstAndFreesTheWholeFolder) {
  BuildOutline(Owner, {"F/:1", "A:2", "Sub/:2", "B:3", "P:1"});
  // Points the status line at the deepest item of the folder, to prove that deleting F also clears
  // a reference to something nested two levels below it.
  Owner.Status.StatusItem = Item("B");
  Select("F");
  // Cancel has to leave all five lines in place.
  Home.Dialogs().Answers = {TAnswer::Cancel};
  Owner.Commands.DeleteSelected();
  EXPECT_EQ(Owner.Document.Outline1.ItemCount(), 5);
  EXPECT_EQ(Home.Dialogs().Texts("okcancel"), QStringList{"Are you sure you want to delete this folder?"});
  EXPECT_EQ(Home.Dialogs().Shown.back().Caption, "Delete");

  Home.Dialogs().Answers = {TAnswer::Ok};
  Owner.Commands.DeleteSelected();
  EXPECT_EQ(DumpOutline(Owner), "P:1");
  // Every item of the folder is taken out of the queue, the folder first and then its contents in
  // outline order.
  EXPECT_EQ(Owner.Requests, (QStringList{"unqueue F", "unqueue A", "unqueue Sub", "unqueue B"}));
  EXPECT_EQ(Owner.Status.StatusItem, nullptr) << "the status line must not describe a freed item";
  EXPECT_EQ(Owner.Status.Caption(), "");
  EXPECT_FALSE(Owner.Document.Modified());
  EXPECT_EQ(Home.Dialogs().Shown.back().CursorWhileShown, TCursorShape::Default);
  EXPECT_EQ(Home.Dialogs().Cursor(), TCursorShape::Default);
}

TEST_F(OutlineEditTest, DeleteOfAPageItem) {
  BuildOutline(Owner, {"A:1", "B:1"});
  Select("A");
  Home.Dialogs().Answers = {TAnswer::Ok};
  // An open edit window blocks the deletion even though the question is answered with Ok. The
  // window is brought to the front instead, and both lines remain.
  Item("A")->EditWindowOpen = true;
  Owner.Commands.DeleteSelected();
  EXPECT_EQ(Owner.Document.Outline1.ItemCount(), 2);
  EXPECT_EQ(Home.Dialogs().Texts("okcancel"), QStringList{"Are you sure you want to delete that item?"});
  // An assertion and not an expectation, because the next check indexes the list and needs an
  // entry there.
  ASSERT_EQ(Home.Dialogs().Texts("message").size(), 1);
  EXPECT_TRUE(
      Home.Dialogs().Texts("message")[0].endsWith("Cannot delete this item because it is being edited."));
  EXPECT_EQ(Owner.Requests, QStringList{"front A"});

  Item("A")->EditWindowOpen = false;
  Settings.DeleteItemConfirm = false;
  Owner.Commands.DeleteSelected();
  EXPECT_EQ(DumpOutline(Owner), "B:1");
  EXPECT_EQ(Owner.Requests.last(), "unqueue A");
  EXPECT_EQ(Home.Dialogs().Texts("okcancel").size(), 1) << "no question with the confirmation off";
}

TEST_F(OutlineEditTest, DeleteFolderItemsReportsLinesWithoutItems) {
  BuildOutline(Owner, {"F/:1", "A:2", "B:2", "P:1"});
  Owner.Document.Outline1.TakeData(2).reset();
  Owner.Commands.DeleteFolderItems(1);
  EXPECT_EQ(DumpOutline(Owner), "(F):1 (A):2 (B):2 P:1");
  ASSERT_EQ(Home.Dialogs().Texts("message").size(), 1);
  EXPECT_TRUE(Home.Dialogs().Texts("message")[0].endsWith("ERROR - nil object in delete loop"));
}

// Records the drop line as the control would draw it.
class TLineView : public TOutlineView {
 public:
  explicit TLineView(const TOutlineOwner& Owner) : Owner(Owner) {}
  // Reads DropLinePos at the moment of the call, so the records also prove the order: the old line
  // must be erased before the position changes, or it would be erased in the wrong place.
  void DrawHilighting(bool Show) override {
    Calls << QString("%1@%2").arg(Show ? "draw" : "erase").arg(Owner.Commands.DropLinePos);
  }
  bool Dragging() const override { return false; }
  void CancelDrag() override {}
  void DetachOwner() override {}
  QStringList Calls;

 private:
  const TOutlineOwner& Owner;
};

// Adds row geometry and a recording view to the fixture. Rows reads the outline live, so it need
// not be rebuilt when a test replaces the lines.
class OutlineDragTest : public OutlineEditTest {
 protected:
  void SetUp() override {
    BuildOutline(Owner, {"A:1", "F/:1+", "F1:2", "F2:2", "B:1", "Last/:1"});
    Rows.SetItemHeight(16);
    Owner.Commands.OutlineView = &View;
  }
  // View belongs to the derived fixture and is destroyed before Owner in the base, so the pointer
  // is taken back while both still exist.
  void TearDown() override { Owner.Commands.OutlineView = nullptr; }
  // Drags the line with this title and drops it at y.
  QString DropAt(const QString& Title, int Y) {
    // The drop follows a drag over the same point, the order in which a control would deliver
    // them.
    Select(Title);
    Owner.Commands.DragOver(Rows, QPoint(30, Y));
    Owner.Commands.Drop(Rows, QPoint(30, Y));
    return DumpOutline(Owner);
  }

  TOutlineRows Rows{Owner.Document.Outline1};
  TLineView View{Owner};
};

TEST_F(OutlineDragTest, DropPositionsFollowTheHalves) {
  // Rows of 16 pixels: A 0-15, F 16-31, F1 32-47, F2 48-63, B 64-79, Last 80-95.
  const struct {
    const char* Dragged;
    int Y;
    const char* Expected;
  } cases[] = {
      {"B", 3, "B:1 A:1 F/:1 F1:2 F2:2 Last/:1"},    // upper half of the first line: to the very top
      {"B", -40, "B:1 A:1 F/:1 F1:2 F2:2 Last/:1"},  // above the rows counts as the first line
      {"A", 50, "F/:1 F1:2 A:2 F2:2 B:1 Last/:1"},   // upper half of F2: before it
      {"A", 60, "F/:1 F1:2 F2:2 A:1 B:1 Last/:1"},   // lower half of F2, no folder: before B, at its level
      {"B", 27, "A:1 F/:1 F1:2 F2:2 B:2 Last/:1"},   // lower half of an open folder: its last child
      {"A", 84, "F/:1 F1:2 F2:2 B:1 A:1 Last/:1"},   // upper half of the last row: before it
      {"A", 92, "F/:1 F1:2 F2:2 B:1 Last/:1 A:2"},   // lower half of the last row, a folder: into it
      {"A", 400, "F/:1 F1:2 F2:2 B:1 Last/:1 A:2"},  // below the rows: the same
      {"F", 40, "A:1 F/:1 F1:2 F2:2 B:1 Last/:1"},   // into its own subtree: nothing moves
  };
  for (const auto& c : cases) {
    // Rebuilds the outline for each case. The view is detached first, and SetUp attaches it again
    // after filling in the lines.
    TearDown();
    Owner.Document.Outline1.Clear();
    SetUp();
    EXPECT_EQ(DropAt(c.Dragged, c.Y), c.Expected) << c.Dragged << " at " << c.Y;
    EXPECT_TRUE(Owner.Document.Modified());
    EXPECT_EQ(Owner.Commands.DropLinePos, -1);
    // The document is shared by all cases, so the flag is cleared to make the next case prove its
    // own drop.
    Owner.Document.SetModified(false);
  }
}

TEST_F(OutlineDragTest, DroppedAfterALastPageItemItJoinsItsLevel) {
  TearDown();
  Owner.Document.Outline1.Clear();
  BuildOutline(Owner, {"A:1", "F/:1+", "F1:2"});
  Owner.Commands.OutlineView = &View;
  // Far below the rows counts as the lower half of F1. No line follows whose level could be taken,
  // so A joins F1 at level 2 instead of staying at level 1.
  EXPECT_EQ(DropAt("A", 300), "F/:1 F1:2 A:2");
}

TEST_F(OutlineDragTest, TheLineIsFirstDrawnWhenThePositionChanges) {
  Select("A");
  // Row 1 covers y 16 to 31, so 20 lies in its upper half and the position is 16. This first call
  // only stores the position.
  Owner.Commands.DragOver(Rows, QPoint(30, 20));  // upper half of F: its top row
  EXPECT_EQ(Owner.Commands.DropLinePos, 16);
  EXPECT_TRUE(View.Calls.isEmpty());
  Owner.Commands.DragOver(Rows, QPoint(30, 22));
  EXPECT_TRUE(View.Calls.isEmpty()) << "the same position draws nothing";
  // From y 24 on the lower half applies and the position is the top of the next row, 32. The
  // change erases at 16 and draws at 32.
  Owner.Commands.DragOver(Rows, QPoint(30, 28));  // lower half of F: the top of F1
  EXPECT_EQ(View.Calls, (QStringList{"erase@16", "draw@32"}));
  Owner.Commands.DragOver(Rows, QPoint(30, 1));  // near the top: the very top
  EXPECT_EQ(Owner.Commands.DropLinePos, 0);
  Owner.Commands.DragOver(Rows, QPoint(30, 86));  // upper half of the last row: its top
  EXPECT_EQ(Owner.Commands.DropLinePos, 80);
  Owner.Commands.DragOver(Rows, QPoint(30, 300));  // below the rows: the bottom of the last row
  EXPECT_EQ(Owner.Commands.DropLinePos, 95);
  // Dropping the earlier records leaves only what EndDrag does: it erases the last line and resets
  // the position to -1 without moving anything.
  View.Calls.clear();
  Owner.Commands.EndDrag();
  EXPECT_EQ(View.Calls, QStringList{"erase@95"});
  EXPECT_EQ(Owner.Commands.DropLinePos, -1);
  EXPECT_EQ(DumpOutline(Owner), "A:1 F/:1 F1:2 F2:2 B:1 Last/:1");
}

TEST_F(OutlineDragTest, BottomPositionsAreTheLastPixelRowOfTheTarget) {
  // y 70 falls into row 4, which covers 64 to 79. Below the six rows the last one counts, and it
  // ends at 6 * 16 - 1 = 95.
  EXPECT_EQ(Owner.Commands.BottomDropPosition(Rows, QPoint(5, 70)), 79);
  EXPECT_EQ(Owner.Commands.BottomDragPosition(Rows, QPoint(5, 300)), 95);
  EXPECT_EQ(Owner.Commands.BottomDropPosition(Rows, QPoint(5, 0)), 18)
      << "nothing above the first line: from y 2 down one row";
}

}  // namespace
