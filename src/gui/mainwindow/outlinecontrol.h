#pragma once
// The outline control: a scroll area over the document's outline tree that draws only the visible rows
// through the owner-draw routine, keeps the selection and the focus rectangle, expands and collapses,
// handles keys and the mouse and drags lines within itself. The tree stays the document's; the control
// keeps no copy of it, so a repaint request only repaints. A click, a double click, a drag over it and a
// drop are told through signals for the window's handlers.
#include <QAbstractScrollArea>
#include <QPoint>
#include <QTimer>
#include <set>

#include "mainwindow/framepacer.h"
#include "mainwindow/outlinedraw.h"
#include "outline/outlinerows.h"
#include "outline/outlineview.h"

class TOutlineOwner;
class QDrag;
class QMimeData;

class TOutlineControl : public QAbstractScrollArea, public TOutlineView {
  Q_OBJECT
 public:
  TOutlineControl(TOutlineOwner* Owner, QWidget* Parent);
  ~TOutlineControl() override;

  void SetItemHeight(int Height);
  int ItemHeight() const { return Rows.ItemHeight(); }
  // Every visible row is drawn again at the next frame.
  void Repaint();
  // The line under a point of the viewport: below the last row the last row's line.
  int ItemAtPoint(QPoint Point) const { return Owner ? Rows.ItemAtPoint(Point) : 0; }
  const TOutlineRows& RowWalk() const { return Rows; }
  // Scrolls so that the line's row is shown; a hidden line is left alone.
  void ShowLine(int Index);

  void DrawHilighting(bool Show) override;
  bool Dragging() const override { return ActiveDrag != nullptr; }
  void CancelDrag() override;
  void DetachOwner() override;

  // What a drag of this control carries; drops of anything else are refused.
  QMimeData* DragMimeData() const;
  bool IsOwnDrag(const QMimeData* Data) const;

 signals:
  // A right click, Shift+F10 or the menu key, after the popup index and the selection are set.
  void PopupRequested(QPoint GlobalPos);
  // The user selected a line.
  void Clicked();
  // After a folder opened or closed by the double click.
  void DoubleClicked();
  // Points of the viewport, while a line of this control is dragged over it and where it is dropped.
  void DraggedOver(QPoint Point);
  void Dropped(QPoint Point);
  // A line shown has become long overdue since it was last drawn.
  void OverdueReached();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dragLeaveEvent(QDragLeaveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  bool viewportEvent(QEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  void TreeChanged();
  void LayOut();
  // Selects a line as the user's choice: shown, and the status line told.
  void SelectByUser(int Index);
  void SelectionMayHaveMoved(int Before);
  void MoveSelectionByRows(int Delta);
  // The popup menu asked for from the keyboard.
  void PopupAtSelection();
  void StartDrag();
  void PaintDropLines(class QPainter& Painter);
  // While a drag rests near the top or bottom edge, the rows scroll under it a row at a time.
  void DragScrollStep();
  // Draws again when the first line shown without the overdue mark will need it.
  void WaitForOverdue(std::optional<TDateTime> Next);

  TOutlineOwner* Owner;
  TOutlineRows Rows;
  TFramePacer Pacer;
  TTextWidths TitleWidths;
  bool LayoutPending = false;
  bool LeftPressed = false;
  QPoint PressPoint;
  QDrag* ActiveDrag = nullptr;
  int ShownDropLine = -1;  // y of the black line, -1 when none is shown
  // Rows of the drop line erased in white since the last full repaint, as the line leaves them.
  std::set<int> ErasedLines;
  QTimer DragScrollTimer;
  QTimer OverdueTimer;  // until the next line shown becomes long overdue
  QPoint DragPoint;
  int DragScroll = 0;
};
