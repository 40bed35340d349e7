/*
 * Draws one outline row at a time: the row's rectangle leads to a line of the tree, and the line's
 * level gives the columns for tree lines, picture and title. Outline1DrawItem fills the background
 * first and then runs the three parts in that order, so later parts lie over earlier ones. The
 * canvas carries what the rows of a paint share: the width cache and the earliest time at which an
 * unmarked item becomes overdue. Standard exceptions thrown while a row is drawn are caught and
 * reported here.
 */
#include "mainwindow/outlinedraw.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <exception>

#include "app/messages.h"
#include "cache/cachefile.h"
#include "mainwindow/statepictures.h"
#include "outline/autoretrieval.h"
#include "outline/outlinerows.h"
#include "outline/outlinestatus.h"
#include "outline/unread.h"

qint16 IconHeight = 12;

namespace {

constexpr int ColumnWidth = OutlineColumnWidth;
// Beyond this many titles the widths start afresh, so scrolling through a huge outline keeps no more.
constexpr qsizetype MostTextWidths = 4096;

// Each row that fails in the middle would otherwise raise a box of its own, and the repaint under a
// closing box would raise the next one: one box until a row draws cleanly again.
bool MiddleErrorShown = false;

void ReportMiddleError() {
  if (MiddleErrorShown) return;
  // Set before the box is queued, so the other failing rows of the same paint return early.
  MiddleErrorShown = true;
  // A modal box cannot open inside a paint; it opens as soon as the paint is over.
  QTimer::singleShot(0, [] { ReportMessage("Error in middle of drawing outline item."); });
}

// A line as the canvas draws it from a pen position: the end point itself is left out. Only
// horizontal and vertical lines are drawn here.
void LineTo(QPainter& Painter, QPoint From, QPoint To) {
  if (From == To) return;
  // One pixel towards the end point, taken back below because drawLine includes both ends: (32,8)
  // to (24,8) colours x 32 down to 25.
  const QPoint step((To.x() > From.x()) - (To.x() < From.x()), (To.y() > From.y()) - (To.y() < From.y()));
  Painter.drawLine(From, To - step);
}

TStatePicture ChoosePicture(const TOutlineTree& Tree, int Index, const TmyOutlineItem& Item) {
  if (Item.IsFolder) {
    // Being open is tested first, so an open folder without children still gets the open picture.
    if (Tree.Expanded(Index)) return TStatePicture::FolderOpenImage;
    return Tree.HasChildren(Index) ? TStatePicture::FolderPlusImage : TStatePicture::FolderImage;
  }
  if (Item.Retrieving)
    return Item.DataSize == 0 ? TStatePicture::NilRetrievingDocImage : TStatePicture::RetrievingDocImage;
  return Item.DataSize == 0 ? TStatePicture::NilDocumentImage : TStatePicture::DocumentImage;
}

void CopyPicture(QPainter& Painter, const QRect& R, TStatePicture Picture) {
  // A target of another height than IconHeight scales the picture.
  Painter.drawImage(R, StatePictures()[Picture], QRect(0, 0, ColumnWidth, IconHeight));
}

}  // namespace

int TTextWidths::Of(const QFontMetrics& Metrics, const QString& Text) {
  if (const auto found = Widths.constFind(Text); found != Widths.cend()) return *found;
  // The key is the text alone, without the font, so widths from two fonts must not meet in here.
  if (Widths.size() >= MostTextWidths) Widths.clear();
  const int width = Metrics.horizontalAdvance(Text);
  Widths.insert(Text, width);
  return width;
}

int CharacterHeight(const QFont& Font, int DotsPerInch) {
  // Qt gives -1 as the pixel size of a font set in points; 12 points at 96 dots per inch come to
  // 16 pixels.
  if (Font.pixelSize() > 0) return Font.pixelSize();
  return qRound(Font.pointSizeF() * DotsPerInch / 72.0);
}

void Outline1DrawItem(TOutlineStatus& Status, const TOutlineRows& Rows, TOutlineCanvas& Canvas,
                      const QRect& Rect, bool Selected) {
  try {
    const TOutlineTree& tree = Rows.Outline();
    // One pixel in from the corner, so the point lies inside this row and not on its edge.
    const int index = Rows.ItemAtPoint(Rect.topLeft() + QPoint(1, 1));
    Canvas.Painter.fillRect(Rect, Canvas.Painter.brush());
    // With no line to draw, the row stays plain background.
    if (index == 0) return;
    const TmyOutlineItem* item = tree.Data(index);
    QString text = item ? item->Title : tree.Text(index);
    // A closed folder tells how many unread pages it hides.
    if (item && item->IsFolder && !tree.Expanded(index))
      if (const int unread = UnreadCount(tree, index); unread > 0)
        text += QStringLiteral(" (%1)").arg(unread);
    try {
      // At level 3 the title starts at x 48 and the picture takes 32 to 47.
      const int x = tree.Level(index) * ColumnWidth;
      DrawOutline1Tree(Canvas, Rect, tree, index);
      DrawOutline1Image(Canvas, QRect(x - ColumnWidth, Rect.top() + 1, ColumnWidth, Rect.height() - 2), tree,
                        index, item);
      const QFontMetrics metrics(Canvas.Painter.font());
      const int width = Canvas.Widths ? Canvas.Widths->Of(metrics, text) : metrics.horizontalAdvance(text);
      DrawOutline1Text(Canvas, QRect(x, Rect.top(), width, Rect.height()), text, Selected);
      // Reached only when all three parts drew without throwing.
      MiddleErrorShown = false;
    } catch (const std::exception&) {
      ReportMiddleError();
    }
  } catch (const std::exception&) {
    // Failures before the inner block, such as in finding the line or its title, end here without
    // a box.
    Status.SetCaption(QStringLiteral("Error in drawing outline item"));
    QApplication::beep();
  }
}

void DrawOutline1Tree(TOutlineCanvas& Canvas, const QRect& Rect, const TOutlineTree& Tree, int Index) {
  const int level = Tree.Level(Index);
  if (level == 1) return;
  QPainter& painter = Canvas.Painter;
  const int top = Rect.top();
  const int bottom = Rect.top() + Rect.height();
  const int mid = top + (bottom - top) / 2;
  const int left = (level - 1) * ColumnWidth;
  LineTo(painter, QPoint(left, mid), QPoint(left - 8, mid));
  // For level 3 with top 40 and height 16, the branch runs at y 48 from x 32 to 25, then up x 24
  // from 48 to 40.
  LineTo(painter, QPoint(left - 8, mid), QPoint(left - 8, top - 1));
  for (int parent = Tree.Parent(Index); parent != 0; parent = Tree.Parent(parent)) {
    // A last child further down means that this ancestor's line passes through the row. For the
    // direct parent, x is the column of the branch above, which so continues to the next sibling.
    if (Tree.HasChildren(parent) && Tree.GetLastChild(parent) > Index) {
      const int x = (Tree.Level(parent) - 1) * ColumnWidth + 8;
      LineTo(painter, QPoint(x, bottom + 1), QPoint(x, top - 1));
    }
  }
}

void DrawOutline1Image(TOutlineCanvas& Canvas, QRect R, const TOutlineTree& Tree, int Index,
                       const TmyOutlineItem* Item) {
  if (!Item) return;
  // A 20-pixel row gives a rectangle of 18, so the picture moves down 3 and keeps its height;
  // rectangles up to 14 are filled by scaling.
  if (R.height() > 14) R = QRect(R.left(), R.top() + (R.height() - IconHeight) / 2, R.width(), IconHeight);
  QPainter& painter = Canvas.Painter;
  CopyPicture(painter, R, ChoosePicture(Tree, Index, *Item));
  const TRetrievalOutcome outcome = Item->Outcome();
  if (!Item->IsFolder && IsOpenFailure(outcome)) CopyPicture(painter, R, TStatePicture::QuestionImage);
  // A stored copy that is an error page is no good page either, even when its retrieval went well.
  const qint16 stored = outcome == TRetrievalOutcome::NoFailure ? StoredStatusOf(Item) : 0;
  // Zero means no stored status to judge; 404 counts as unhappy, 204 does not.
  const bool unhappyCopy = stored != 0 && (stored < 200 || stored > 299);
  if ((IsFailure(outcome) && !IsOpenFailure(outcome)) || unhappyCopy) {
    const int xm = R.left() + R.width() / 2 - 1;
    const int t = R.top();
    // An exclamation mark: five pixels from t + 2 to t + 6, a gap, and the dot at t + 8.
    LineTo(painter, QPoint(xm, t + 2), QPoint(xm, t + 7));
    painter.drawPoint(xm, t + 8);
  }
  if (Item->LastChanged != Item->LastSeen) {
    const QColor red(255, 0, 0);
    painter.fillRect(R.left(), R.top(), R.width(), 1, red);
    painter.fillRect(R.left(), R.bottom(), R.width(), 1, red);
    painter.fillRect(R.left(), R.top(), 1, R.height(), red);
    painter.fillRect(R.right(), R.top(), 1, R.height(), red);
  }
  if (Item->Changed) {
    // Painted after the red frame, so the blue corner stays visible when both apply.
    painter.fillRect(R.left(), R.top(), 4, 4, QColor(0, 0, 255));
  }
  if (Canvas.AutoRetrievalOn && !Item->IsFolder) {
    if (const std::optional<TDateTime> from = OverdueFrom(Tree, Index, true)) {
      // At exactly the due time the item is still unmarked, and its time competes for the earliest
      // one.
      if (Canvas.Now > *from)
        DrawOverdueMark(painter, R);
      else if (!Canvas.NextOverdue || *from < *Canvas.NextOverdue)
        Canvas.NextOverdue = *from;
    }
  }
}

void DrawOverdueMark(QPainter& Painter, const QRect& Picture) {
  constexpr int Size = 7;
  // QRect's right and bottom are the last pixels inside, hence the + 1: a picture ending at x 47
  // has its face at 41 to 47.
  const QRect face(Picture.right() + 1 - Size, Picture.bottom() + 1 - Size, Size, Size);
  const QPoint centre = face.center();
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, false);
  Painter.setPen(Qt::black);
  Painter.setBrush(Qt::white);
  // A one-pixel outline reaches one pixel beyond its rectangle, so the smaller rectangle fills the
  // 7 by 7 face.
  Painter.drawEllipse(face.adjusted(0, 0, -1, -1));
  // The hands at three o'clock: up to twelve and over to three.
  Painter.drawLine(centre, centre - QPoint(0, 2));
  Painter.drawLine(centre, centre + QPoint(2, 0));
  Painter.restore();
}

void DrawOutline1Text(TOutlineCanvas& Canvas, const QRect& R, const QString& Text, bool Selected) {
  QPainter& painter = Canvas.Painter;
  const QFontMetrics metrics(painter.font());
  const int y = R.top() + (R.height() - Canvas.CharacterHeight) / 2 - 1;
  // drawText takes the baseline, not the top, so the ascent is added.
  const QPoint baseline(R.left(), y + metrics.ascent());
  if (!Selected) {
    painter.fillRect(R, painter.brush());
    painter.drawText(baseline, Text);
    return;
  }
  const QPen savedPen = painter.pen();
  // The highlight covers the title's width and the font's height, not the whole row.
  painter.fillRect(QRect(R.left(), y, R.width(), metrics.height()),
                   Canvas.Palette.color(QPalette::Highlight));
  painter.setPen(Canvas.Palette.color(QPalette::HighlightedText));
  painter.drawText(baseline, Text);
  painter.setPen(savedPen);
}

void DrawHilighting(TOutlineCanvas& Canvas, int DropLinePos, int Width, bool Show) {
  // Erasing paints white and does not bring back what the row had there.
  Canvas.Painter.fillRect(0, DropLinePos, Width, 1, Show ? Qt::black : Qt::white);
}
