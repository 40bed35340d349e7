/*
 * Drives the outline control with simulated mouse, key, drag and tool tip events and checks what
 * they do to the selection, the status line, the popup index, the drop line and the document.
 * Clicks, double clicks and drags come out of the control as signals, which the fixture's handlers
 * pass to the owner's commands; the tests then read the result back from the owner. Show has to
 * run before an event that aims at a row, because it builds the outline and fixes the geometry
 * RowPoint relies on.
 */
#include "mainwindow/outlinecontrol.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "app/settings.h"
#include "mainwindow/outlinehints.h"
#include "outline_fixture.h"
#include "server_fixture.h"

namespace {

// Rows of 16 pixels; the viewport shows ten of them.
class OutlineControlTest : public testing::Test {
 protected:
  // The outline's events run the commands, as the window's handlers do.
  OutlineControlTest() {
    QObject::connect(&Control, &TOutlineControl::Clicked, [this] { Owner.Commands.DescribeSelection(); });
    QObject::connect(&Control, &TOutlineControl::DoubleClicked, [this] { Owner.Commands.OpenSelected(); });
    QObject::connect(&Control, &TOutlineControl::DraggedOver,
                     [this](QPoint Point) { Owner.Commands.DragOver(Control.RowWalk(), Point); });
    QObject::connect(&Control, &TOutlineControl::Dropped,
                     [this](QPoint Point) { Owner.Commands.Drop(Control.RowWalk(), Point); });
  }
  // Each string is a title and a level, as in "Inside:2"; a slash after the title marks a folder
  // and a plus after the level an open one.
  void Show(const QStringList& Lines) {
    BuildOutline(Owner, Lines);
    Control.SetItemHeight(16);
    // The frame is added on both sides so that the viewport itself is 160 pixels high, ten whole
    // rows.
    Control.resize(200, 16 * 10 + 2 * Control.frameWidth());
    Control.show();
    QCoreApplication::processEvents();
  }
  QWidget* View() { return Control.viewport(); }
  // Rows count from 0 at the top of the viewport, not of the outline: row 1 gives y 24, the middle
  // of 16 to 31, and after scrolling the same point hits another line.
  static QPoint RowPoint(int Row, int Y = 8) { return QPoint(40, Row * 16 + Y); }
  QString Selected() const {
    const int k = Owner.Document.Outline1.SelectedItem();
    return k > 0 ? Owner.Document.Outline1.Data(k)->Title : QString();
  }
  void Key(Qt::Key K) { QTest::keyClick(&Control, K); }

  TTestHome Home;
  TCommandsOwner Owner;
  // Declared last, so it is destroyed first: the control holds the owner's address, and its
  // handlers use Owner through this.
  TOutlineControl Control{&Owner, nullptr};
};

TEST_F(OutlineControlTest, TheContractNamesHold) {
  EXPECT_EQ(Control.objectName(), "Outline1");
  EXPECT_EQ(Owner.Commands.OutlineView, &Control);
}

TEST_F(OutlineControlTest, ClickingSelectsAndFillsTheStatusLine) {
  Show({"A:1", "B:1"});
  Owner.Document.Outline1.Data(2)->Path = "http://b/";
  QTest::mouseClick(View(), Qt::LeftButton, {}, RowPoint(1));
  EXPECT_EQ(Selected(), "B");
  EXPECT_EQ(Owner.Status.StatusText(), "(not retrieved)    http://b/");
  // Row 5 is y 88, well below the two rows, which end at y 31.
  QTest::mouseClick(View(), Qt::LeftButton, {}, RowPoint(5));
  EXPECT_EQ(Selected(), "B") << "a click below the rows keeps the selection";
}

TEST_F(OutlineControlTest, RightClickSetsThePopupLineAndAsksForTheMenu) {
  Show({"A:1", "B:1"});
  QSignalSpy popup(&Control, &TOutlineControl::PopupRequested);
  QTest::mouseClick(View(), Qt::RightButton, {}, RowPoint(1));
  EXPECT_EQ(Owner.Commands.PopupItemIndex, 2);
  EXPECT_EQ(Selected(), "B");
  ASSERT_EQ(popup.count(), 1);
  EXPECT_EQ(popup.at(0).at(0).toPoint(), View()->mapToGlobal(RowPoint(1)));
  // A right click below the rows still asks for the menu, but with index 0, so the line of the
  // earlier click is not kept.
  QTest::mouseClick(View(), Qt::RightButton, {}, RowPoint(6));
  EXPECT_EQ(Owner.Commands.PopupItemIndex, 0);
  EXPECT_EQ(popup.count(), 2);
}

TEST_F(OutlineControlTest, ShiftF10AndTheMenuKeyOpenThePopupAtTheSelectedLine) {
  Show({"A:1", "F/:1+", "B:2"});
  QSignalSpy popup(&Control, &TOutlineControl::PopupRequested);
  Key(Qt::Key_Menu);
  EXPECT_EQ(Owner.Commands.PopupItemIndex, 0) << "nothing selected";
  Owner.Document.Outline1.SetSelectedItem(3);
  QTest::keyClick(&Control, Qt::Key_F10, Qt::ShiftModifier);
  Key(Qt::Key_Menu);
  EXPECT_EQ(Owner.Commands.PopupItemIndex, 3);
  // The request made with nothing selected counts too: one from the first menu key, one from
  // Shift+F10 and one from the second menu key.
  ASSERT_EQ(popup.count(), 3);
  for (int i : {1, 2}) EXPECT_EQ(popup.at(i).at(0).toPoint(), View()->mapToGlobal(QPoint(32, 2 * 16 + 7)));
  QTest::keyClick(&Control, Qt::Key_F10);
  EXPECT_EQ(popup.count(), 3) << "F10 alone is the menu bar's";
}

TEST_F(OutlineControlTest, DoubleClickOpensFoldersAndActsOnPages) {
  Show({"F/:1", "Inside:2", "Page:1"});
  // With this value a double click on a page asks to edit it; the folder is opened whatever the
  // setting and sends no request.
  Settings.DoubleClick = 2;
  QTest::mouseDClick(View(), Qt::LeftButton, {}, RowPoint(0));
  EXPECT_TRUE(Owner.Document.Outline1.Expanded(1));
  EXPECT_TRUE(Owner.Requests.isEmpty());
  QTest::mouseDClick(View(), Qt::LeftButton, {}, RowPoint(2));
  EXPECT_EQ(Owner.Requests, QStringList{"edit Page"});
}

TEST_F(OutlineControlTest, KeysWalkTheVisibleRows) {
  Show({"F/:1", "Inside:2", "Page:1", "Last:1"});
  Control.setFocus();
  QTest::mouseClick(View(), Qt::LeftButton, {}, RowPoint(0));
  Key(Qt::Key_Down);
  EXPECT_EQ(Selected(), "Page") << "the closed folder's child is skipped";
  Key(Qt::Key_Left);
  EXPECT_EQ(Selected(), "Page") << "Left on a page item does nothing";
  Key(Qt::Key_Home);
  // Right works in two steps: on a closed folder it opens it, and on an open one it moves to the
  // first child.
  Key(Qt::Key_Right);
  EXPECT_TRUE(Owner.Document.Outline1.Expanded(1));
  Key(Qt::Key_Right);
  EXPECT_EQ(Selected(), "Inside");
  Owner.Document.Outline1.Data(4)->Comment = "the end";
  Key(Qt::Key_End);
  EXPECT_EQ(Selected(), "Last");
  EXPECT_EQ(Owner.Status.StatusText(), "the end") << "a selection by key tells the status line too";
  Key(Qt::Key_Up);
  EXPECT_EQ(Selected(), "Page");
}

TEST_F(OutlineControlTest, TenThousandLinesScrollToTheSelection) {
  QStringList lines;
  for (int k = 1; k <= 10000; ++k) lines << QString("Line %1:1").arg(k);
  Show(lines);
  Control.setFocus();
  QTest::mouseClick(View(), Qt::LeftButton, {}, RowPoint(0));
  Key(Qt::Key_End);
  EXPECT_EQ(Selected(), "Line 10000");
  // The scroll bar counts rows, not pixels: with ten rows in view the last top row is 9990.
  EXPECT_EQ(Control.verticalScrollBar()->value(), 10000 - 10);
  EXPECT_EQ(Control.ItemAtPoint(RowPoint(9)), 10000);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(Selected(), "Line 9990");
  EXPECT_EQ(Control.ItemAtPoint(RowPoint(0)), 9990);
  // The scroll range follows lines added after the control is shown.
  Owner.Document.Outline1.Add(0, "more");
  QCoreApplication::processEvents();
  EXPECT_EQ(Control.verticalScrollBar()->maximum(), 10001 - 10);
}

// Sends the drag events the platform sends while a line of this control is dragged over it.
class OutlineControlDragTest : public OutlineControlTest {
 protected:
  // The platform enters the control first; the moves and the drop then go to the control that took it.
  void DragOver(QPoint At, const QMimeData* Data) {
    if (!Entered) {
      QDragEnterEvent enter(At, Qt::MoveAction, Data, Qt::LeftButton, {});
      QCoreApplication::sendEvent(View(), &enter);
      Entered = true;
    }
    QDragMoveEvent move(At, Qt::MoveAction, Data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(View(), &move);
    // Keeps the control's answer to the latest move, for the test to read after the event is gone.
    LastAccepted = move.isAccepted();
  }
  void Drop(QPoint At, const QMimeData* Data) {
    QDropEvent drop(At, Qt::MoveAction, Data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(View(), &drop);
  }
  // RGB32 gives opaque pixels that can be compared directly with qRgb values.
  QImage Grab() { return View()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  bool LastAccepted = false;
  bool Entered = false;
};

TEST_F(OutlineControlDragTest, ALineDraggedOntoAFolderGoesIntoIt) {
  Show({"A:1", "F/:1", "B:1"});
  // The click selects "A", and the selected line is the one the drag carries.
  QTest::mouseClick(View(), Qt::LeftButton, {}, RowPoint(0));
  std::unique_ptr<QMimeData> data(Control.DragMimeData());
  DragOver(RowPoint(1, 4), data.get());
  EXPECT_TRUE(LastAccepted);
  // y 36 lies in the upper part of row 2, so the drop line goes to that row's top edge at 32,
  // between the folder and "B".
  DragOver(RowPoint(2, 4), data.get());
  EXPECT_EQ(Owner.Commands.DropLinePos, 32);
  EXPECT_EQ(Grab().pixel(150, 32), qRgb(0, 0, 0));
  // y 28 is inside the folder's row, so "A" becomes its child at level 2 instead of landing beside
  // it.
  Drop(RowPoint(1, 12), data.get());
  EXPECT_EQ(DumpOutline(Owner), "F/:1 A:2 B:1");
  EXPECT_TRUE(Owner.Document.Modified());
  EXPECT_EQ(Owner.Commands.DropLinePos, -1);
  // The same pixel was black during the drag, so white shows that the drop also erased the line
  // from the screen.
  EXPECT_EQ(Grab().pixel(150, 32), qRgb(255, 255, 255));
}

TEST_F(OutlineControlDragTest, ADragNearAnEdgeScrollsTheRows) {
  QStringList lines;
  for (int i = 0; i < 40; ++i) lines << QStringLiteral("L%1:1").arg(i);
  Show(lines);
  QTest::mouseClick(View(), Qt::LeftButton, {}, RowPoint(0));
  std::unique_ptr<QMimeData> data(Control.DragMimeData());
  QScrollBar* bar = Control.verticalScrollBar();
  DragOver(RowPoint(9, 10), data.get());  // resting in the last row
  // No further move is sent, so the rows have to keep scrolling by themselves while the pointer
  // rests.
  ASSERT_TRUE(WaitFor([&] { return bar->value() >= 3; }));
  // The drop line belongs to the resting pointer, so it stays within the last visible row, y 144
  // to 160, while the lines pass beneath it.
  EXPECT_TRUE(Owner.Commands.DropLinePos >= 9 * 16 && Owner.Commands.DropLinePos <= 10 * 16)
      << Owner.Commands.DropLinePos;
  DragOver(RowPoint(5), data.get());  // away from the edges: it stops
  const int stopped = bar->value();
  DragOver(RowPoint(0, 2), data.get());
  ASSERT_TRUE(WaitFor([&] { return bar->value() < stopped; }));
  Drop(RowPoint(0, 2), data.get());
  const int dropped = bar->value();
  // The condition is never met, so this waits out its full time and gives any scrolling still
  // running the chance to move the bar.
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(bar->value(), dropped) << "a drop ends the scrolling";
}

TEST_F(OutlineControlDragTest, OtherDragsAreRefused) {
  Show({"A:1", "B:1"});
  QMimeData foreign;
  foreign.setText("http://example.org/");
  DragOver(RowPoint(1), &foreign);
  EXPECT_FALSE(LastAccepted);
  EXPECT_EQ(Owner.Commands.DropLinePos, -1);
  // A drop sent in spite of the refusal must leave the outline and its modified flag alone.
  Drop(RowPoint(1), &foreign);
  EXPECT_EQ(DumpOutline(Owner), "A:1 B:1");
  EXPECT_FALSE(Owner.Document.Modified());
}

TEST_F(OutlineControlDragTest, PressingAndMovingStartsADrag) {
  Show({"A:1", "B:1"});
  QTest::mousePress(View(), Qt::LeftButton, {}, RowPoint(0));
  // Without a display the platform ends the drag at once; what matters is that the press and the
  // move lead to one and that the mouse-up work runs afterwards.
  Owner.Commands.DropLinePos = 5;
  // Row 3 is 48 pixels below the press, far enough to count as a drag and not as a shaky click.
  QMouseEvent move(QEvent::MouseMove, RowPoint(3), View()->mapToGlobal(RowPoint(3)), Qt::NoButton,
                   Qt::LeftButton, {});
  QCoreApplication::sendEvent(View(), &move);
  // The 5 set beforehand is gone, which shows that the mouse-up work ran.
  EXPECT_EQ(Owner.Commands.DropLinePos, -1);
  EXPECT_FALSE(Control.Dragging());
  QTest::mouseRelease(View(), Qt::LeftButton, {}, RowPoint(3));
  EXPECT_EQ(DumpOutline(Owner), "A:1 B:1");
}

TEST_F(OutlineControlTest, ALineShowsItsWholeTitleAndPathAsAToolTipInPlainText) {
  Show({"Box/:1", "A page with a title far longer than the outline is wide:1"});
  const QString title = "Page \"q\" <b> &amp; <img src=x> 's' and a title far longer than the outline";
  Owner.Document.Outline1.Data(2)->Title = title;
  Owner.Document.Outline1.Data(2)->Path = "http://example.org/a/long/path.html?a=1&b=<2>";
  // What the tip shows once Qt has read it: the text as it stands.
  const auto tipShows = [] {
    // Reading the tip as HTML undoes the escaping. An unescaped title would lose its <b> here, and
    // its &amp; would shrink to a bare ampersand.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    return shown.toPlainText();
  };
  QHelpEvent help(QEvent::ToolTip, RowPoint(1), View()->mapToGlobal(RowPoint(1)));
  QCoreApplication::sendEvent(View(), &help);
  // Qt must take the tip for rich text; otherwise it would show the escapes themselves.
  EXPECT_TRUE(Qt::mightBeRichText(QToolTip::text()));
  EXPECT_EQ(tipShows(), title + "\nhttp://example.org/a/long/path.html?a=1&b=<2>")
      << tipShows().toStdString();
  QHelpEvent onFolder(QEvent::ToolTip, RowPoint(0), View()->mapToGlobal(RowPoint(0)));
  QCoreApplication::sendEvent(View(), &onFolder);
  EXPECT_EQ(tipShows(), "Box");
  // The tip is shared by the whole application, so it is taken down before another test runs.
  QToolTip::hideText();
}

TEST_F(OutlineControlTest, AnEmptyOutlineShowsItsHintOnlyWhileEmpty) {
  Show({});
  // Something other than the base colour in the middle band, where no row is ever drawn at the top.
  const auto inked = [this] {
    const QImage image = View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb base = Control.palette().color(QPalette::Base).rgb();
    int count = 0;
    // In a viewport 160 pixels high the band is y 53 to 105, clear of a single row at 0 to 15, so
    // what is found there can only be the hint.
    for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != base;
    return count;
  };
  EXPECT_GT(inked(), 50);
  Owner.Document.Outline1.Add(0, "First");
  QCoreApplication::processEvents();
  EXPECT_EQ(inked(), 0);
  // Near the top edge the rows scroll up, in the middle they rest, and y 150, within 16 pixels of
  // the bottom at 160, scrolls them down.
  EXPECT_EQ(DragScrollDirection(3, 160, 16), -1);
  EXPECT_EQ(DragScrollDirection(80, 160, 16), 0);
  EXPECT_EQ(DragScrollDirection(150, 160, 16), 1);
}

// The fixture destroys its control first, so this test makes its own pair to get the opposite
// order.
TEST(OutlineControl, TheControlOutlivesItsOwner) {
  TTestHome home;
  auto owner = std::make_unique<TCommandsOwner>();
  BuildOutline(*owner, {"A:1"});
  TOutlineControl control(owner.get(), nullptr);
  control.show();
  owner.reset();
  // Repainting and grabbing force a paint without an owner; the outline then counts as empty, and
  // a point over the former line gives 0.
  control.Repaint();
  control.viewport()->grab();
  EXPECT_EQ(control.ItemAtPoint(QPoint(2, 2)), 0);
}

}  // namespace
