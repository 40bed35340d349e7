/*
 * Fits a remembered window onto a screen and converts its rectangle between Qt's pixels and the
 * device's, using no state beyond the arguments.
 */
#include "mainwindow/windowbounds.h"

#include <QtMath>
#include <algorithm>

namespace {

// Device pixels: a title bar and the borders most window managers draw.
constexpr int GuessedTitle = 32;
constexpr int GuessedBorder = 6;

}  // namespace

QRect FitOnScreen(const QRect& Window, const QRect& Available, const QMargins& Frame) {
  if (Available.isEmpty()) return Window;
  const int frameWidth = Frame.left() + Frame.right();
  const int frameHeight = Frame.top() + Frame.bottom();
  const int width = std::min(Window.width() + frameWidth, Available.width());
  const int height = std::min(Window.height() + frameHeight, Available.height());
  // Width was cut to Available's first, so the clamp's upper bound never falls below its lower
  // one. QRect's right() is left + width - 1, hence the + 1: on a screen 1920 wide from 0, a
  // framed width of 1012 may start at 908 at most.
  const int left = std::clamp(Window.left(), Available.left(), Available.right() + 1 - width);
  const int top = std::clamp(Window.top(), Available.top(), Available.bottom() + 1 - height);
  return {left, top, width - frameWidth, height - frameHeight};
}

QRect ToDevicePixels(const QRect& Logical, QPoint Origin, qreal Ratio) {
  const QPoint offset = Logical.topLeft() - Origin;
  return {Origin + QPoint(qRound(offset.x() * Ratio), qRound(offset.y() * Ratio)),
          QSize(qRound(Logical.width() * Ratio), qRound(Logical.height() * Ratio))};
}

QRect FromDevicePixels(const QRect& Device, QPoint Origin, qreal Ratio) {
  return ToDevicePixels(Device, Origin, 1 / Ratio);
}

QMargins GuessedFrame(qreal Ratio) {
  // Rounded up so the guess is not too small: at ratio 1.5 the border is 4 and the title 22.
  const int border = qCeil(GuessedBorder / Ratio);
  return {border, qCeil(GuessedTitle / Ratio), border, border};
}
