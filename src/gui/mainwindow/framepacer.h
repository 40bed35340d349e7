#pragma once
// Drawing that follows the screen instead of the events: any number of requests between two frames of
// the widget's screen come to one update at the next frame, and a widget that is not on screen (hidden,
// or in a minimized window, as in batch mode) is not drawn at all until it is shown again.
#include <QObject>
#include <QTimer>

class QWidget;

class TFramePacer : public QObject {
 public:
  explicit TFramePacer(QWidget* Widget);

  // The widget is drawn again at the next frame.
  void Request();

 private:
  QWidget* Widget;
  QTimer Frame;
};
