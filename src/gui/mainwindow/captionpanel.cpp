#include "mainwindow/captionpanel.h"

#include <QPainter>

TCaptionPanel::TCaptionPanel(std::function<QString()> Source, QWidget* Parent)
    : QFrame(Parent), Source(std::move(Source)), Pacer(this) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Filling its own background keeps the panels behind it from being drawn again with every text.
  setAutoFillBackground(true);
}

void TCaptionPanel::RepaintNow() {
  if (SinceDrawnNow.isValid() && SinceDrawnNow.elapsed() < FrameMilliseconds(this)) {
    // The text still shows at the next frame the event loop reaches.
    Pacer.Request();
    return;
  }
  SinceDrawnNow.start();
  repaint();
}

void TCaptionPanel::paintEvent(QPaintEvent* Event) {
  QFrame::paintEvent(Event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Source());
}
