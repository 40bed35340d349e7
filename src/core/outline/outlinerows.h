#pragma once
// The one walk over the visible rows of the outline that painting, hit-testing, the drop position and
// scrolling share. Rows are the visible lines in tree order, numbered from 0; the row TopRow() is shown
// at y = 0 and every row is ItemHeight() pixels high. Nothing is cached here beyond what the tree
// keeps, so the walk is never stale after the tree changes.
#include <QPoint>
#include <QRect>

#include "outline/outlinetree.h"

class TOutlineRows {
 public:
  explicit TOutlineRows(const TOutlineTree& Tree) : Tree(Tree) {}

  const TOutlineTree& Outline() const { return Tree; }
  int ItemHeight() const { return FItemHeight; }
  // At least 1: every lookup divides by it.
  void SetItemHeight(int Height);
  int TopRow() const;
  void SetTopRow(int Row);

  int RowCount() const { return static_cast<int>(Tree.VisibleLines().size()); }
  // The line shown in a row; 0 outside the rows.
  int LineAtRow(int Row) const;
  // The row that shows a line; -1 when the line is hidden or does not exist.
  int RowOfLine(int Index) const;
  // The row under a point, counting from the top row; any row number, even outside the rows.
  int RowAtY(int Y) const;
  // The line under a point: below the last row the last row's line, above the top row the top row's
  // line; 0 for an empty outline.
  int ItemAtPoint(QPoint Point) const;
  // Only a line whose row is really under the point; 0 elsewhere.
  int LineUnderPoint(QPoint Point) const;
  QRect RowRect(int Row, int Width) const;

  // How many whole rows a viewport of this height shows (at least 1).
  int PageRows(int ViewportHeight) const;
  int MaxTopRow(int ViewportHeight) const;
  // The top row that shows the row of Index with the least scrolling.
  int TopRowShowing(int Index, int ViewportHeight) const;

 private:
  const TOutlineTree& Tree;
  int FItemHeight = 16;
  int FTopRow = 0;
};
