#pragma once
// Drawing that follows the screen instead of the events: any number of requests between two frames
// come to one update at the next frame, and a widget that is not on screen (hidden, or in a minimized
// window, as in batch mode) is not drawn at all until it is shown again. Every pacer keeps time by one
// clock, so the widgets that changed within a frame are drawn in one pass of their window, not one each.
class QWidget;

// The time between two frames of the widget's screen.
int FrameMilliseconds(const QWidget* Widget);

class TFramePacer {
 public:
  explicit TFramePacer(QWidget* Widget);
  ~TFramePacer();
  TFramePacer(const TFramePacer&) = delete;
  TFramePacer& operator=(const TFramePacer&) = delete;

  // The widget is drawn again at the next frame.
  void Request();
  // The frame has come.
  void Draw();

 private:
  QWidget* Widget;
};
