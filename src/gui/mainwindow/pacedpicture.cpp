#include "mainwindow/pacedpicture.h"

#include <QPainter>

TPacedPicture::TPacedPicture(QWidget* Parent) : QWidget(Parent), Pacer(this) {
  // Opaque, so a turn draws its own pixels and not the panels behind it.
  setAutoFillBackground(true);
}

void TPacedPicture::setPixmap(const QPixmap& Pixmap) {
  Picture = Pixmap;
  Pacer.Request();
}

void TPacedPicture::paintEvent(QPaintEvent* /*Event*/) {
  QPainter(this).drawPixmap(0, 0, Picture);
}
