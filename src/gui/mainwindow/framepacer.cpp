/*
 * Gathers the requests of all pacers in one set behind a shared single-shot timer. The first
 * request starts the timer, later ones only join the set, and when it fires each waiting pacer
 * updates its widget.
 */
#include "mainwindow/framepacer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <unordered_set>

int FrameMilliseconds(const QWidget* Widget) {
  const QScreen* screen = Widget->screen();
  // Without a usable rate 60 Hz is assumed, which rounds to 17 ms; 144 Hz gives 7.
  const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  return std::max(1, static_cast<int>(std::lround(1000.0 / rate)));
}

namespace {

bool OnScreen(const QWidget* Widget) {
  return Widget->isVisible() && !Widget->window()->isMinimized();
}

class TFrameClock : public QObject {
 public:
  explicit TFrameClock(QObject* Parent) : QObject(Parent) {
    Frame.setSingleShot(true);
    connect(&Frame, &QTimer::timeout, this, [this] {
      // Taken out first, so a request made while drawing joins the next frame instead of changing
      // the set being walked.
      const std::unordered_set<TFramePacer*> due = std::move(Due);
      Due.clear();
      for (TFramePacer* pacer : due) pacer->Draw();
    });
  }
  void Request(TFramePacer* Pacer, int Milliseconds) {
    Due.insert(Pacer);
    // A running timer is not restarted, or steady requests would keep putting the frame off.
    if (!Frame.isActive()) Frame.start(Milliseconds);
  }
  void Forget(TFramePacer* Pacer) { Due.erase(Pacer); }

 private:
  QTimer Frame;
  std::unordered_set<TFramePacer*> Due;
};

// Owned by the application, so it goes with the event loop it runs in.
QPointer<TFrameClock>& Running() {
  static QPointer<TFrameClock> clock;
  return clock;
}

TFrameClock* Clock() {
  if (!Running()) Running() = new TFrameClock(QCoreApplication::instance());
  return Running();
}

}  // namespace

TFramePacer::TFramePacer(QWidget* Target) : Widget(Target) {}

TFramePacer::~TFramePacer() {
  // Asks Running, not Clock, so that no new clock is made here; the QPointer is null once the
  // application has deleted the old one.
  if (TFrameClock* clock = Running()) clock->Forget(this);
}

void TFramePacer::Request() {
  if (OnScreen(Widget)) Clock()->Request(this, FrameMilliseconds(Widget));
}

void TFramePacer::Draw() {
  // A minimized window is drawn whole when it comes back, so nothing is lost by skipping it here.
  if (OnScreen(Widget)) Widget->update();
}
