#include "mainwindow/captionpanel.h"

#include <QPainter>

TCaptionPanel::TCaptionPanel(const QString& Text, QWidget* Parent) : QFrame(Parent), Text(Text), Pacer(this) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TCaptionPanel::setText(const QString& NewText) {
  if (NewText == Text) return;
  Text = NewText;
  Pacer.Request();
}

void TCaptionPanel::paintEvent(QPaintEvent* Event) {
  QFrame::paintEvent(Event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Text);
}
