/*
 * Keeps only the change times of a page and works out the marks afresh whenever it paints or looks
 * for a tip. Both go through Strip, which uses the present width and clock, so a resize or the
 * passing of time needs no stored positions to be corrected. SetHistory replaces the times and
 * asks for a repaint.
 */
#include "viewers/historystrip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cstdlib>

namespace {

// A mark this close to the pointer shows its tip: a mark one pixel wide is hard to hit.
constexpr int TipReach = 3;
const QColor MarkColour(30, 70, 160);
const QColor BarColour(232, 236, 244);

}  // namespace

THistoryStrip::THistoryStrip(int ABarHeight, QWidget* Parent) : QWidget(Parent), BarHeight(ABarHeight) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void THistoryStrip::SetHistory(const std::vector<THistoryLine>& Lines) {
  Changes.clear();
  for (const THistoryLine& line : Lines) Changes.push_back(line.Changed);
  update();
}

TChangeStrip THistoryStrip::Strip() const {
  return ChangeStrip(Changes, Now(), width());
}

// Of the marks within reach the nearest wins, and on a tie the earlier in the list. With marks at
// 10 and 14, X = 13 picks 14, while X = 12 is two away from both and keeps whichever comes first.
QString THistoryStrip::TipAt(int X) const {
  const TChangeStrip strip = Strip();
  const TStripMark* nearest = nullptr;
  for (const TStripMark& mark : strip.Marks)
    if (std::abs(mark.X - X) <= TipReach && (!nearest || std::abs(mark.X - X) < std::abs(nearest->X - X)))
      nearest = &mark;
  return nearest ? nearest->Tip : QString();
}

QSize THistoryStrip::sizeHint() const {
  return {StripDays * 4, BarHeight + fontMetrics().height()};
}

QSize THistoryStrip::minimumSizeHint() const {
  return {StripDays, BarHeight + fontMetrics().height()};
}

// The bar goes down first, then the marks, then the note over them. A mark at 50 fills column 50
// alone, or columns 49 to 51 when it stands for several changes.
void THistoryStrip::paintEvent(QPaintEvent*) {
  const TChangeStrip strip = Strip();
  QPainter painter(this);
  const QRect bar(0, 0, width(), BarHeight);
  painter.fillRect(bar, BarColour);
  for (const TStripMark& mark : strip.Marks)
    // Several changes at one point draw a wider mark.
    painter.fillRect(QRect(mark.X - (mark.Count > 1 ? 1 : 0), 0, mark.Count > 1 ? 3 : 1, BarHeight),
                     MarkColour);
  painter.setPen(palette().color(QPalette::WindowText));
  if (!strip.Note.isEmpty()) painter.drawText(bar, Qt::AlignCenter, strip.Note);
  const QRect dates(0, BarHeight, width(), height() - BarHeight);
  painter.drawText(dates, Qt::AlignLeft | Qt::AlignTop, strip.FirstDayText);
  painter.drawText(dates, Qt::AlignRight | Qt::AlignTop, strip.LastDayText);
}

// Tips belong to the bar, not to the dates under it. An empty tip hides one still showing from an
// earlier mark.
bool THistoryStrip::event(QEvent* Event) {
  if (Event->type() != QEvent::ToolTip) return QWidget::event(Event);
  const auto* help = static_cast<QHelpEvent*>(Event);
  const QString tip = help->pos().y() < BarHeight ? TipAt(help->pos().x()) : QString();
  if (tip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), tip, this);
  return true;
}
