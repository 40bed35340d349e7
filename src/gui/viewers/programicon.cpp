#include "viewers/programicon.h"

#include <QPainter>
#include <QPainterPath>

QPixmap ProgramIconPicture(int Size) {
  QPixmap picture(Size, Size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn on a 16 x 16 grid and scaled, so every size shows the same mole.
  painter.scale(Size / 16.0, Size / 16.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(128, 64, 0));
  painter.drawEllipse(QRectF(0, 10, 16, 10));  // the hill
  painter.setBrush(QColor(64, 64, 64));
  painter.drawEllipse(QRectF(3, 3, 10, 10));  // the head
  painter.setBrush(QColor(255, 128, 192));
  painter.drawEllipse(QRectF(6.5, 8, 3, 2.5));  // the nose
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(5, 5.5, 2, 2));
  painter.drawEllipse(QRectF(9, 5.5, 2, 2));
  painter.setBrush(Qt::black);
  painter.drawEllipse(QRectF(5.5, 6, 1, 1));
  painter.drawEllipse(QRectF(9.5, 6, 1, 1));
  return picture;
}
