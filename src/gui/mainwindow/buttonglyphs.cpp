/*
 * Draws every picture with vector calls on a transparent pixmap. ButtonGlyph makes one antialiased
 * painter and hands it to Draw, which picks the shapes for the given value and leaves those that
 * several pictures share to the helpers. The helpers do not restore the pen, brush or transform
 * they set, so whatever is drawn after them must set its own.
 */
#include "mainwindow/buttonglyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int GlyphSize = 18;
const QColor DarkGreen(0, 128, 0);
const QColor Navy(0, 0, 128);

// The bars cross at pixels 12 and 13 and reach from 9 to 16 both ways, in the lower right corner.
// It overlaps the folder or page, so it has to be drawn last.
void GreenPlus(QPainter& Painter) {
  Painter.fillRect(12, 9, 2, 8, DarkGreen);
  Painter.fillRect(9, 12, 8, 2, DarkGreen);
}

// An arrow pointing right, turned by Degrees around the middle.
void Arrow(QPainter& Painter, qreal Degrees) {
  // Moving the origin to (9, 9) comes before turning, so the path turns around the middle. The
  // other way round the offset would be turned too: at 180 degrees the middle would land at (-9,
  // -9), outside the picture.
  Painter.translate(GlyphSize / 2.0, GlyphSize / 2.0);
  Painter.rotate(Degrees);
  QPainterPath path;
  path.moveTo(-7, -2);
  path.lineTo(1, -2);
  path.lineTo(1, -6);
  path.lineTo(7, 0);
  path.lineTo(1, 6);
  path.lineTo(1, 2);
  path.lineTo(-7, 2);
  path.closeSubpath();
  Painter.setPen(Qt::black);
  Painter.setBrush(Navy);
  Painter.drawPath(path);
}

void Globe(QPainter& Painter) {
  Painter.setPen(Navy);
  Painter.setBrush(QColor(0, 128, 255));
  Painter.drawEllipse(QRectF(1, 1, 12, 12));
  Painter.setBrush(Qt::NoBrush);
  Painter.drawEllipse(QRectF(4, 1, 6, 12));
  Painter.drawLine(QPointF(1, 7), QPointF(13, 7));
}

void SmallArrow(QPainter& Painter, QPointF From, QPointF To) {
  Painter.setPen(QPen(Qt::red, 2));
  Painter.drawLine(From, To);
  // The head is one level and one upright stroke, each a third of the line's extent: from (17, 17)
  // to (10, 10) both are about 2.3 pixels long. Only a slanting line gets both strokes.
  const QPointF back = (From - To) / 3.0;
  Painter.drawLine(To, To + QPointF(back.x(), 0));
  Painter.drawLine(To, To + QPointF(0, back.y()));
}

void Draw(QPainter& Painter, TButtonGlyph Glyph) {
  switch (Glyph) {
    case TButtonGlyph::RetrieveAll:
      Painter.setPen(QPen(Qt::black));
      Painter.setBrush(QColor(0, 192, 0));
      Painter.drawEllipse(QRectF(2, 2, 14, 14));
      break;
    case TButtonGlyph::StopAll: {
      QPainterPath octagon;
      // The octagon fills the square from 2 to 16 with 4.5 cut off at each corner, which leaves
      // straight sides of 5.
      const qreal a = 2, b = 6.5, c = 11.5, d = 16;
      octagon.moveTo(b, a);
      for (const QPointF p : {QPointF(c, a), QPointF(d, b), QPointF(d, c), QPointF(c, d), QPointF(b, d),
                              QPointF(a, c), QPointF(a, b)})
        octagon.lineTo(p);
      octagon.closeSubpath();
      Painter.setPen(Qt::black);
      Painter.setBrush(Qt::red);
      Painter.drawPath(octagon);
      Painter.fillRect(5, 8, 8, 2, Qt::white);
      break;
    }
    case TButtonGlyph::SendToBrowser:
      Globe(Painter);
      SmallArrow(Painter, QPointF(17, 17), QPointF(10, 10));
      break;
    case TButtonGlyph::GetFromBrowser:
      Globe(Painter);
      SmallArrow(Painter, QPointF(9, 9), QPointF(16, 16));
      break;
    case TButtonGlyph::NewFolder:
      Painter.setPen(Qt::black);
      Painter.setBrush(QColor(255, 255, 0));
      Painter.drawRect(1, 4, 12, 9);
      Painter.drawRect(1, 2, 5, 2);
      GreenPlus(Painter);
      break;
    case TButtonGlyph::NewItem:
      Painter.setPen(Qt::black);
      Painter.setBrush(Qt::white);
      Painter.drawRect(2, 1, 9, 13);
      for (int y = 4; y <= 10; y += 2) Painter.drawLine(4, y, 9, y);
      GreenPlus(Painter);
      break;
    case TButtonGlyph::MoveOut:
      Arrow(Painter, 180);
      break;
    case TButtonGlyph::MoveIn:
      Arrow(Painter, 0);
      break;
    case TButtonGlyph::MoveUp:
      // The y axis points down, so positive angles turn clockwise and up is -90.
      Arrow(Painter, -90);
      break;
    case TButtonGlyph::MoveDown:
      Arrow(Painter, 90);
      break;
  }
}

}  // namespace

QPixmap ButtonGlyph(TButtonGlyph Glyph) {
  QPixmap picture(GlyphSize, GlyphSize);
  // A new pixmap's pixels are undefined until it is filled.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  Draw(painter, Glyph);
  return picture;
}
