/*
 * Converts between pixels, rows and line numbers. A y position becomes a row through the row
 * height and TopRow(), and the tree's visible lines turn that row into a line or back. The
 * scrolling methods only calculate a top row; it takes effect when the caller passes it to
 * SetTopRow.
 */
#include "outline/outlinerows.h"

#include <algorithm>

void TOutlineRows::SetItemHeight(int Height) {
  FItemHeight = std::max(1, Height);
}

int TOutlineRows::TopRow() const {
  // Lines may have gone since the top row was set.
  return std::clamp(FTopRow, 0, std::max(0, RowCount() - 1));
}

void TOutlineRows::SetTopRow(int Row) {
  FTopRow = std::max(0, Row);
}

int TOutlineRows::LineAtRow(int Row) const {
  const std::vector<int>& visible = Tree.VisibleLines();
  if (Row < 0 || Row >= static_cast<int>(visible.size())) return 0;
  return visible[static_cast<size_t>(Row)];
}

int TOutlineRows::RowOfLine(int Index) const {
  // Visible lines are in tree order, so their indexes ascend.
  const std::vector<int>& visible = Tree.VisibleLines();
  const auto found = std::lower_bound(visible.begin(), visible.end(), Index);
  if (found == visible.end() || *found != Index) return -1;
  return static_cast<int>(found - visible.begin());
}

// With 16-pixel rows, y -1 and y -16 both give offset -1 and y -17 gives -2; plain division would
// put -1 in the top row.
int TOutlineRows::RowAtY(int Y) const {
  // Rounds towards minus infinity, so the pixels just above the top row belong to the row before it.
  const int offset = Y >= 0 ? Y / FItemHeight : -((-Y + FItemHeight - 1) / FItemHeight);
  return TopRow() + offset;
}

int TOutlineRows::ItemAtPoint(QPoint Point) const {
  const int count = RowCount();
  // An empty outline would give the clamp below an upper bound of -1, under its lower bound.
  if (count == 0) return 0;
  return LineAtRow(std::clamp(RowAtY(Point.y()), TopRow(), count - 1));
}

int TOutlineRows::LineUnderPoint(QPoint Point) const {
  if (Point.y() < 0) return 0;
  return LineAtRow(RowAtY(Point.y()));
}

QRect TOutlineRows::RowRect(int Row, int Width) const {
  return QRect(0, (Row - TopRow()) * FItemHeight, Width, FItemHeight);
}

int TOutlineRows::PageRows(int ViewportHeight) const {
  return std::max(1, ViewportHeight / FItemHeight);
}

int TOutlineRows::MaxTopRow(int ViewportHeight) const {
  return std::max(0, RowCount() - PageRows(ViewportHeight));
}

// With row 12 wanted, top row 0 and 10 rows to a page, the result is 3, which makes row 12 the
// last whole row.
int TOutlineRows::TopRowShowing(int Index, int ViewportHeight) const {
  const int row = RowOfLine(Index);
  const int top = TopRow();
  if (row < 0) return top;
  if (row < top) return row;
  const int page = PageRows(ViewportHeight);
  if (row >= top + page) return row - page + 1;
  return top;
}
