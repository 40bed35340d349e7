/*
 * Tests the mapping between outline lines, which count from 1, and visible rows, which count from
 * 0, together with pixel positions and scrolling. The rows object keeps only the item height and
 * top row as settings here and follows the outline's current state.
 */
#include "outline/outlinerows.h"

#include <gtest/gtest.h>

#include "outline_fixture.h"

namespace {

TEST(OutlineRows, OnlyVisibleLinesHaveRows) {
  TTestHome home;
  TCommandsOwner owner;
  BuildOutline(owner, {"A:1", "F/:1", "Hidden:2", "G/:1+", "Shown:2", "B:1"});
  TOutlineRows rows(owner.Document.Outline1);
  ASSERT_EQ(rows.RowCount(), 5);
  EXPECT_EQ(rows.LineAtRow(2), 4);
  EXPECT_EQ(rows.RowOfLine(3), -1);
  EXPECT_EQ(rows.RowOfLine(6), 4);
  owner.Document.Outline1.Expand(2);
  EXPECT_EQ(rows.RowCount(), 6) << "the walk follows the tree without being told";
  EXPECT_EQ(rows.RowOfLine(3), 2);
}

TEST(OutlineRows, PointsMapToRowsAndClampAtTheEnds) {
  TTestHome home;
  TCommandsOwner owner;
  QStringList lines;
  for (int k = 1; k <= 50; ++k) lines << QString("L%1:1").arg(k);
  BuildOutline(owner, lines);
  TOutlineRows rows(owner.Document.Outline1);
  rows.SetItemHeight(16);
  rows.SetTopRow(10);
  const struct {
    int Y;
    int Item;       // ItemAtPoint
    int UnderLine;  // LineUnderPoint
  } cases[] = {{0, 11, 11},   {15, 11, 11},           {16, 12, 12},     {-1, 11, 0},
               {-300, 11, 0}, {16 * 39 + 15, 50, 50}, {16 * 40, 50, 0}, {5000, 50, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(rows.ItemAtPoint(QPoint(3, c.Y)), c.Item) << c.Y;
    EXPECT_EQ(rows.LineUnderPoint(QPoint(3, c.Y)), c.UnderLine) << c.Y;
  }
  // The division has to round down: plain integer division would turn -1 / 16 into 0 and give row
  // 10.
  EXPECT_EQ(rows.RowAtY(-1), 9) << "the pixel above the top row belongs to the row before it";
  EXPECT_EQ(rows.RowRect(12, 100), QRect(0, 32, 100, 16));
}

TEST(OutlineRows, ScrollingShowsALineWithTheLeastMovement) {
  TTestHome home;
  TCommandsOwner owner;
  QStringList lines;
  for (int k = 1; k <= 30; ++k) lines << QString("L%1:1").arg(k);
  BuildOutline(owner, lines);
  TOutlineRows rows(owner.Document.Outline1);
  rows.SetItemHeight(16);
  const int viewport = 16 * 10 + 5;  // ten whole rows
  EXPECT_EQ(rows.PageRows(viewport), 10);
  EXPECT_EQ(rows.MaxTopRow(viewport), 20);
  EXPECT_EQ(rows.TopRowShowing(5, viewport), 0);
  EXPECT_EQ(rows.TopRowShowing(15, viewport), 5);
  rows.SetTopRow(12);
  EXPECT_EQ(rows.TopRowShowing(3, viewport), 2);
  EXPECT_EQ(rows.TopRowShowing(20, viewport), 12);
  // Lines that went away take the top row with them.
  while (owner.Document.Outline1.ItemCount() > 4)
    owner.Document.Outline1.Delete(owner.Document.Outline1.ItemCount());
  // Four lines remain, so the stored top row 12 is limited to the last row, 3.
  EXPECT_EQ(rows.TopRow(), 3);
  // A height of 0 is raised to 1.
  rows.SetItemHeight(0);
  EXPECT_EQ(rows.ItemHeight(), 1);
}

}  // namespace
