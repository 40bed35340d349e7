#include "mainwindow/framepacer.h"

#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

int FrameMilliseconds(const QWidget* Widget) {
  const QScreen* screen = Widget->screen();
  const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  return std::max(1, static_cast<int>(std::lround(1000.0 / rate)));
}

}  // namespace

TFramePacer::TFramePacer(QWidget* Target) : Widget(Target) {
  Frame.setSingleShot(true);
  connect(&Frame, &QTimer::timeout, this, [this] {
    // A minimized window is drawn whole when it comes back, so nothing is lost by skipping it here.
    if (Widget->isVisible() && !Widget->window()->isMinimized()) Widget->update();
  });
}

void TFramePacer::Request() {
  if (Frame.isActive() || !Widget->isVisible() || Widget->window()->isMinimized()) return;
  Frame.start(FrameMilliseconds(Widget));
}
