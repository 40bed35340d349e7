/*
 * Builds a line's tool tip, draws the empty outline's hint and turns a drag's height into a scroll
 * direction, keeping no state between calls.
 */
#include "mainwindow/outlinehints.h"

#include <QPainter>
#include <QPalette>

#include "model/kestitem.h"
#include "viewers/plaintip.h"

QString LineToolTip(const TmyOutlineItem& Item) {
  if (Item.IsFolder || Item.Path.isEmpty()) return PlainToolTip(Item.Title);
  return PlainToolTip(Item.Title + QLatin1Char('\n') + Item.Path);
}

void DrawEmptyOutlineHint(QPainter& Painter, const QRect& Area, const QPalette& Colours) {
  Painter.save();
  Painter.setPen(Colours.color(QPalette::PlaceholderText));
  const int margin = Painter.fontMetrics().averageCharWidth() * 2;
  Painter.drawText(Area.adjusted(margin, margin, -margin, -margin), Qt::AlignCenter | Qt::TextWordWrap,
                   EmptyOutlineHint);
  Painter.restore();
}

int DragScrollDirection(int Y, int ViewportHeight, int Margin) {
  // With height 200 and margin 16, Y up to 15 gives -1 and from 184 gives 1. The top wins where
  // the margins overlap.
  if (Y < Margin) return -1;
  if (Y >= ViewportHeight - Margin) return 1;
  return 0;
}
