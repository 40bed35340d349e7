#include "viewers/gifpicture.h"

#include <QPaintEvent>
#include <QPainter>

TGifPicture::TGifPicture(QWidget* Parent) : QWidget(Parent) {}

void TGifPicture::SetPicture(const QImage& Picture) {
  FPicture = Picture;
  update();
}

void TGifPicture::paintEvent(QPaintEvent* Event) {
  if (FPicture.isNull() || width() <= 0 || height() <= 0) return;
  const double scaleX = double(FPicture.width()) / width();
  const double scaleY = double(FPicture.height()) / height();
  const QRect exposed = Event->rect();
  const QRectF wanted(exposed.x() * scaleX, exposed.y() * scaleY, exposed.width() * scaleX,
                      exposed.height() * scaleY);
  // Only the source pixels under the exposed part, whole pixels around it, are scaled, so a paint costs
  // what is on screen whatever the zoom.
  const QRect source = wanted.toAlignedRect().intersected(FPicture.rect());
  if (source.isEmpty()) return;
  const QImage part = FPicture.copy(source);
  const QRectF target(source.x() / scaleX, source.y() / scaleY, source.width() / scaleX,
                      source.height() / scaleY);
  QPainter painter(this);
  painter.setClipRect(exposed);
  painter.drawImage(target, part);
}
