/*
 * Shows the document's outline as scrolling rows and turns mouse, keyboard and drag input into
 * selection changes, calls to the owner's commands, and signals. Rows translates between document
 * lines, which count from 1, visible rows, which count from 0, and pixels; its top row has to
 * follow the scroll bar. Changes to the tree come in through OnChange, which queues a new layout
 * and asks for a repaint, and paintEvent then reads the tree afresh. During a drag the control
 * only reports positions by signal, and the drop line comes back through DrawHilighting. Owner
 * becomes null after DetachOwner, so event handlers check it before they touch the document.
 */
#include "mainwindow/outlinecontrol.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include "app/clock.h"
#include "mainwindow/outlinedraw.h"
#include "mainwindow/outlinehints.h"
#include "outline/outlineowner.h"

namespace {

const QString LineMimeType = QStringLiteral("application/x-pagemole-outline-line");
// The time between two scroll steps while a drag rests near an edge, about 16 steps a second.
constexpr int DragScrollMilliseconds = 60;

}  // namespace

// Owner must not be null here: the initialiser list already reads its document.
TOutlineControl::TOutlineControl(TOutlineOwner* Owner, QWidget* Parent)
    : QAbstractScrollArea(Parent), Owner(Owner), Rows(Owner->Document.Outline1), Pacer(viewport()) {
  setObjectName(QStringLiteral("Outline1"));
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setAutoFillBackground(false);
  // The rows fill every pixel they are asked for, so nothing behind the viewport is drawn first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Both hooks are plain assignments, so a second control on the same owner would take them over
  // from the first.
  Owner->Commands.OutlineView = this;
  Owner->Document.Outline1.OnChange = [this] { TreeChanged(); };
  DragScrollTimer.setInterval(DragScrollMilliseconds);
  connect(&DragScrollTimer, &QTimer::timeout, this, &TOutlineControl::DragScrollStep);
  // Fires once per start; the repaint it causes reaches WaitForOverdue, which starts it again if
  // another mark is to come.
  OverdueTimer.setSingleShot(true);
  connect(&OverdueTimer, &QTimer::timeout, this, [this] {
    Repaint();
    emit OverdueReached();
  });
  LayOut();
}

// OnChange captures this, so it must not outlive the control. After DetachOwner there is no owner
// left to touch.
TOutlineControl::~TOutlineControl() {
  if (!Owner) return;
  Owner->Document.Outline1.OnChange = nullptr;
  Owner->Commands.OutlineView = nullptr;
}

// For an owner that goes away before the control. The hook is cleared while the pointer is still
// good; a second call does nothing.
void TOutlineControl::DetachOwner() {
  if (!Owner) return;
  Owner->Document.Outline1.OnChange = nullptr;
  Owner = nullptr;
  // Owner is already null, so StartDrag skips EndDrag once the cancelled drag returns to it.
  CancelDrag();
}

// The height decides how many rows fit, so the scroll range has to be worked out again before the
// repaint.
void TOutlineControl::SetItemHeight(int Height) {
  Rows.SetItemHeight(Height);
  LayOut();
  Repaint();
}

void TOutlineControl::Repaint() {
  // A full repaint draws the rows over any old drop line, so there is nothing left to erase.
  // ShownDropLine stays, and is drawn again on top.
  ErasedLines.clear();
  Pacer.Request();
}

void TOutlineControl::TreeChanged() {
  // Loading a document changes the tree once per line: the scroll range is worked out once afterwards.
  if (!LayoutPending) {
    // 200 changes made in one go queue one LayOut, which runs when control returns to the event
    // loop. The flag stays set until then.
    LayoutPending = true;
    QMetaObject::invokeMethod(
        this, [this] { LayOut(); }, Qt::QueuedConnection);
  }
  Repaint();
}

void TOutlineControl::LayOut() {
  // Cleared before the owner check, so that a later change can queue a layout again.
  LayoutPending = false;
  if (!Owner) return;
  QScrollBar* bar = verticalScrollBar();
  const int page = Rows.PageRows(viewport()->height());
  bar->setRange(0, Rows.MaxTopRow(viewport()->height()));
  bar->setPageStep(page);
  bar->setSingleStep(1);
  // setRange may have moved the value: if the maximum falls from 80 to 30 with the bar at 50, the
  // bar goes to 30 and Rows has to follow.
  Rows.SetTopRow(bar->value());
}

void TOutlineControl::ShowLine(int Index) {
  if (!Owner) return;
  // The bar limits values to its current range. With an old maximum of 10, a new line that needs
  // top row 15 would stay out of sight, so a waiting layout is done first.
  if (LayoutPending) LayOut();
  verticalScrollBar()->setValue(Rows.TopRowShowing(Index, viewport()->height()));
}

// The bar counts rows, not pixels, so the deltas are ignored and the rows are redrawn instead of
// shifting the viewport's contents.
void TOutlineControl::scrollContentsBy(int /*Dx*/, int /*Dy*/) {
  Rows.SetTopRow(verticalScrollBar()->value());
  Repaint();
}

void TOutlineControl::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  LayOut();
}

void TOutlineControl::paintEvent(QPaintEvent* Event) {
  QPainter painter(viewport());
  const QPalette colours = palette();
  const QRect area = Event->rect();
  // WA_OpaquePaintEvent means Qt clears nothing beforehand, so this fill has to come before the
  // early returns.
  painter.fillRect(area, colours.color(QPalette::Base));
  if (!Owner) return;
  painter.setFont(font());
  if (Owner->Document.Outline1.ItemCount() == 0) {
    DrawEmptyOutlineHint(painter, viewport()->rect(), colours);
    return;
  }
  painter.setPen(QPen(colours.color(QPalette::Text), 1));
  painter.setBrush(colours.color(QPalette::Base));
  // One canvas serves all the rows, so they are judged against the same moment, and NextOverdue
  // can be read from it after the loop.
  TOutlineCanvas canvas{painter,
                        colours,
                        CharacterHeight(font(), logicalDpiY()),
                        &TitleWidths,
                        Owner->Retrieval.AutoRetrieval(),
                        Clock().Now()};
  const int selected = Owner->Document.Outline1.SelectedItem();
  const int width = viewport()->width();
  // Only rows that touch the area to be painted are drawn. If the area reaches down to row 10 but
  // there are three rows, last is 2.
  const int first = std::max(Rows.RowAtY(area.top()), Rows.TopRow());
  const int last = std::min(Rows.RowAtY(area.bottom()), Rows.RowCount() - 1);
  for (int row = first; row <= last; ++row) {
    const QRect rect = Rows.RowRect(row, width);
    const bool isSelected = Rows.LineAtRow(row) == selected;
    // The clip keeps a row's drawing out of its neighbours, and restore keeps its pen and font
    // changes from reaching the next row.
    painter.save();
    painter.setClipRect(rect);
    Outline1DrawItem(Owner->Status, Rows, canvas, rect, isSelected);
    painter.restore();
    if (isSelected && hasFocus()) {
      QStyleOptionFocusRect option;
      option.initFrom(this);
      option.rect = rect;
      option.backgroundColor = colours.color(QPalette::Base);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
  }
  // Comes after the rows, which would otherwise cover the line.
  PaintDropLines(painter);
  WaitForOverdue(canvas.NextOverdue);
}

void TOutlineControl::WaitForOverdue(std::optional<TDateTime> Next) {
  // Nothing is drawn while nothing happens, so the outline wakes itself when a mark falls due.
  constexpr double MostWaitMs = 3600000;
  // A start from an earlier paint may still be running, and would wake the outline for a mark that
  // is gone.
  if (!Next) {
    OverdueTimer.stop();
    return;
  }
  // Times are in days, hence the 86400000 milliseconds. A mark due in 0.001 day gives 86401, the
  // extra one putting the repaint just past the moment; one already past gives 1. Half a day is
  // cut to an hour, after which the repaint works out the rest. The limit also keeps the value
  // within an int.
  const double wait = std::clamp((*Next - Clock().Now()) * 86400000.0 + 1, 1.0, MostWaitMs);
  OverdueTimer.start(static_cast<int>(wait));
}

// Erases first and draws second, so the shown line wins. ErasedLines is not emptied here but in
// Repaint, so partial paints until then erase the same lines again. The :: picks the free function
// over the member of the same name.
void TOutlineControl::PaintDropLines(QPainter& Painter) {
  TOutlineCanvas canvas{Painter, palette(), 0};
  const int width = viewport()->width();
  for (int y : ErasedLines) ::DrawHilighting(canvas, y, width, false);
  if (ShownDropLine != -1) ::DrawHilighting(canvas, ShownDropLine, width, true);
}

// Only records the change and marks a strip one pixel high; paintEvent does the drawing. The
// position is read from DropLinePos at the call, so a line has to be hidden before that value
// changes. Moving from 40 to 60 leaves 40 in ErasedLines and 60 in ShownDropLine.
void TOutlineControl::DrawHilighting(bool Show) {
  if (!Owner) return;
  const int y = Owner->Commands.DropLinePos;
  if (Show) {
    ErasedLines.erase(y);
    ShownDropLine = y;
  } else {
    ErasedLines.insert(y);
    if (ShownDropLine == y) ShownDropLine = -1;
  }
  viewport()->update(0, y, viewport()->width(), 1);
}

// The selection is set and scrolled into view before Clicked goes out, so listeners find both in
// place. Choosing the selected line again still emits Clicked; an index of 0 or less does nothing.
void TOutlineControl::SelectByUser(int Index) {
  if (!Owner || Index <= 0) return;
  Owner->Document.Outline1.SetSelectedItem(Index);
  ShowLine(Index);
  emit Clicked();
}

// Commands can move the selection themselves. Comparing it with the value taken before the command
// lets such a move scroll and emit Clicked like a user's choice.
void TOutlineControl::SelectionMayHaveMoved(int Before) {
  if (Owner && Owner->Document.Outline1.SelectedItem() != Before)
    SelectByUser(Owner->Document.Outline1.SelectedItem());
}

void TOutlineControl::MoveSelectionByRows(int Delta) {
  const int count = Rows.RowCount();
  // std::clamp needs an upper bound no lower than the lower one, and count - 1 would be -1.
  if (count == 0) return;
  const int row = Rows.RowOfLine(Owner->Document.Outline1.SelectedItem());
  // A selection hidden inside a collapsed folder moves from the top row.
  const int from = row < 0 ? Rows.TopRow() : row;
  // Steps past an end stop there: of 10 rows, from row 8 with a page of 5, 13 becomes 9.
  SelectByUser(Rows.LineAtRow(std::clamp(from + Delta, 0, count - 1)));
}

void TOutlineControl::mousePressEvent(QMouseEvent* Event) {
  if (!Owner) return;
  const QPoint point = Event->position().toPoint();
  const int index = Rows.LineUnderPoint(point);
  if (Event->button() == Qt::LeftButton) {
    LeftPressed = true;
    PressPoint = point;
    SelectByUser(index);
  }
  const int before = Owner->Document.Outline1.SelectedItem();
  if (Event->button() == Qt::RightButton) {
    // The owner hears of the line first, then a moved selection is announced, and the popup is
    // requested last, so the menu is set up from the new state.
    Owner->Commands.PopupAt(index);
    SelectionMayHaveMoved(before);
    emit PopupRequested(viewport()->mapToGlobal(point));
  }
}

void TOutlineControl::mouseMoveEvent(QMouseEvent* Event) {
  if (!Owner || !LeftPressed || ActiveDrag || !(Event->buttons() & Qt::LeftButton)) return;
  const QPoint point = Event->position().toPoint();
  // Small movements during a click do not start a drag. The distance is the sum of both
  // directions: 6 across and 5 down count as 11.
  if ((point - PressPoint).manhattanLength() < QApplication::startDragDistance()) return;
  if (Rows.ItemAtPoint(point) > 0) StartDrag();
}

void TOutlineControl::mouseReleaseEvent(QMouseEvent* /*Event*/) {
  LeftPressed = false;
  // Runs on every release, whether or not a drag took place.
  if (Owner) Owner->Commands.EndDrag();
}

void TOutlineControl::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (!Owner || Event->button() != Qt::LeftButton) return;
  const int index = Rows.LineUnderPoint(Event->position().toPoint());
  // The double click stands in for the second press, which selects like the first.
  if (index > 0 && index != Owner->Document.Outline1.SelectedItem()) SelectByUser(index);
  const TmyOutlineItem* item = index > 0 ? Owner->Document.Outline1.Data(index) : nullptr;
  // Opening and closing folders is the control's own answer to a double click; the window's handler
  // leaves folders alone.
  if (item && item->IsFolder && Owner->Document.Outline1.HasChildren(index)) {
    if (Owner->Document.Outline1.Expanded(index))
      Owner->Document.Outline1.Collapse(index);
    else
      Owner->Document.Outline1.Expand(index);
  }
  emit DoubleClicked();
}

void TOutlineControl::PopupAtSelection() {
  const int selected = Owner->Document.Outline1.SelectedItem();
  // Scrolling comes first, because the row rectangle used below depends on the top row.
  ShowLine(selected);
  Owner->Commands.PopupAt(selected);
  // Where the line's title starts, halfway down its row; the top left corner when nothing is shown.
  QPoint at(0, 0);
  if (const int row = Rows.RowOfLine(selected); row >= 0 && selected > 0) {
    const QRect rect = Rows.RowRect(row, viewport()->width());
    at = QPoint(Owner->Document.Outline1.Level(selected) * OutlineColumnWidth, rect.center().y());
  }
  emit PopupRequested(viewport()->mapToGlobal(at));
}

void TOutlineControl::keyPressEvent(QKeyEvent* Event) {
  if (!Owner) return;
  // The keyboard's ways to the popup menu, at the selected line.
  if (Event->key() == Qt::Key_Menu ||
      (Event->key() == Qt::Key_F10 && Event->modifiers() == Qt::ShiftModifier)) {
    PopupAtSelection();
    return;
  }
  const int before = Owner->Document.Outline1.SelectedItem();
  // The owner's commands see the key before the navigation below, so a key they handle never moves
  // the selection here as well.
  if (Owner->Commands.HandleKey(Event->key())) {
    SelectionMayHaveMoved(before);
    return;
  }
  const int page = Rows.PageRows(viewport()->height());
  switch (Event->key()) {
    case Qt::Key_Up:
      MoveSelectionByRows(-1);
      break;
    case Qt::Key_Down:
      MoveSelectionByRows(1);
      break;
    case Qt::Key_PageUp:
      MoveSelectionByRows(-page);
      break;
    case Qt::Key_PageDown:
      MoveSelectionByRows(page);
      break;
    case Qt::Key_Home:
      SelectByUser(Rows.LineAtRow(0));
      break;
    case Qt::Key_End:
      SelectByUser(Rows.LineAtRow(Rows.RowCount() - 1));
      break;
    case Qt::Key_Plus:
      // A line of 0 means that nothing is selected.
      if (before > 0) Owner->Document.Outline1.Expand(before);
      break;
    case Qt::Key_Minus:
      if (before > 0) Owner->Document.Outline1.Collapse(before);
      break;
    default:
      // The window's own keys, Delete among them, are left to the window.
      Event->ignore();
      break;
  }
}

QMimeData* TOutlineControl::DragMimeData() const {
  auto* data = new QMimeData;
  // The data identifies the control, not the dragged line. IsOwnDrag only compares the number and
  // does not turn it back into a pointer.
  data->setData(LineMimeType, QByteArray::number(reinterpret_cast<quintptr>(this)));
  return data;
}

// Data from elsewhere lacks the format and gives an empty array, which matches no number. A
// detached control refuses its own drags too.
bool TOutlineControl::IsOwnDrag(const QMimeData* Data) const {
  return Owner && Data && Data->data(LineMimeType) == QByteArray::number(reinterpret_cast<quintptr>(this));
}

void TOutlineControl::StartDrag() {
  auto* drag = new QDrag(this);
  drag->setMimeData(DragMimeData());
  ActiveDrag = drag;
  // exec returns only when the drag is over, and events are handled meanwhile: dropEvent emits
  // Dropped before EndDrag runs below, and DetachOwner may have cleared Owner, hence the check.
  drag->exec(Qt::MoveAction);
  // The release that ended the drag went to the drag, not to this control.
  ActiveDrag = nullptr;
  LeftPressed = false;
  if (Owner) Owner->Commands.EndDrag();
}

void TOutlineControl::CancelDrag() {
  if (ActiveDrag) QDrag::cancel();
}

void TOutlineControl::dragEnterEvent(QDragEnterEvent* Event) {
  if (IsOwnDrag(Event->mimeData()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TOutlineControl::dragMoveEvent(QDragMoveEvent* Event) {
  if (!IsOwnDrag(Event->mimeData())) {
    Event->ignore();
    return;
  }
  // Kept for DragScrollStep, which has to report a position while the pointer rests and no move
  // events arrive.
  DragPoint = Event->position().toPoint();
  emit DraggedOver(DragPoint);
  Event->acceptProposedAction();
  DragScroll = DragScrollDirection(DragPoint.y(), viewport()->height(), Rows.ItemHeight());
  // A running timer is left alone: restarting it on every move would put the next step off for as
  // long as the moves come faster than its interval.
  if (DragScroll == 0)
    DragScrollTimer.stop();
  else if (!DragScrollTimer.isActive())
    DragScrollTimer.start();
}

void TOutlineControl::DragScrollStep() {
  if (!Owner || DragScroll == 0) {
    DragScrollTimer.stop();
    return;
  }
  QScrollBar* bar = verticalScrollBar();
  const int before = bar->value();
  // The bar stops at its ends by itself; changing it leads to scrollContentsBy, so Rows is up to
  // date before DraggedOver is emitted.
  bar->setValue(before + DragScroll);
  // The drop line follows the rows that moved under the resting pointer.
  if (bar->value() != before) emit DraggedOver(DragPoint);
}

void TOutlineControl::dragLeaveEvent(QDragLeaveEvent* Event) {
  // Otherwise the outline would go on scrolling with the pointer elsewhere.
  DragScrollTimer.stop();
  QAbstractScrollArea::dragLeaveEvent(Event);
}

bool TOutlineControl::viewportEvent(QEvent* Event) {
  if (Event->type() != QEvent::ToolTip || !Owner) return QAbstractScrollArea::viewportEvent(Event);
  const auto* help = static_cast<QHelpEvent*>(Event);
  const int line = Rows.LineUnderPoint(help->pos());
  const TmyOutlineItem* item = line > 0 ? Owner->Document.Outline1.Data(line) : nullptr;
  // The row's rectangle makes the tip vanish when the pointer leaves that row, so the next line
  // can show its own.
  if (item)
    QToolTip::showText(help->globalPos(), LineToolTip(*item), viewport(),
                       Rows.RowRect(Rows.RowOfLine(line), viewport()->width()));
  else
    QToolTip::hideText();
  return true;
}

void TOutlineControl::dropEvent(QDropEvent* Event) {
  // Stopped before the check, so that scrolling ends with a refused drop as well.
  DragScrollTimer.stop();
  if (!IsOwnDrag(Event->mimeData())) {
    Event->ignore();
    return;
  }
  Event->setDropAction(Qt::MoveAction);
  Event->accept();
  emit Dropped(Event->position().toPoint());
}

void TOutlineControl::focusInEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusInEvent(Event);
  // The focus frame is painted only while the control has the focus, so gaining or losing it needs
  // a new paint.
  viewport()->update();
}

void TOutlineControl::changeEvent(QEvent* Event) {
  QAbstractScrollArea::changeEvent(Event);
  // Widths measured in the old font no longer fit the titles.
  if (Event->type() == QEvent::FontChange) TitleWidths.Clear();
}

void TOutlineControl::focusOutEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusOutEvent(Event);
  viewport()->update();
}
