#pragma once
// A panel caption that draws its own text, cut at the panel's edge. Its size is set by the window's
// layout and never follows the text, so a new text costs no layout pass, only a drawing at the next
// frame. The text is asked of its source only when it is drawn: the retrieval status changes many times
// for every page, and most of those texts are never on screen.
#include <QElapsedTimer>
#include <QFrame>
#include <QString>
#include <functional>

#include "mainwindow/framepacer.h"

class TCaptionPanel : public QFrame {
 public:
  TCaptionPanel(std::function<QString()> Source, QWidget* Parent);

  QString text() const { return Source(); }
  // The source's text may have changed: it is drawn at the next frame.
  void TextChanged() { Pacer.Request(); }
  // Draws the text at once, for long operations that keep the event loop from running; at most once a
  // frame, as each drawing waits for the display.
  void RepaintNow();

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  std::function<QString()> Source;
  TFramePacer Pacer;
  QElapsedTimer SinceDrawnNow;
};
