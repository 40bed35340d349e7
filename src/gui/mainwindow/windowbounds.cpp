#include "mainwindow/windowbounds.h"

#include <algorithm>

QRect FitOnScreen(const QRect& Window, const QRect& Available) {
  if (Available.isEmpty()) return Window;
  const int width = std::min(Window.width(), Available.width());
  const int height = std::min(Window.height(), Available.height());
  const int left = std::clamp(Window.left(), Available.left(), Available.right() + 1 - width);
  const int top = std::clamp(Window.top(), Available.top(), Available.bottom() + 1 - height);
  return {left, top, width, height};
}
