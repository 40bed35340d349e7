/*
 * Paints the legend into one pixmap of fixed size, in three blocks from top to bottom: a row for
 * each symbol, a table of how the marks combine, and the faces. Each block gets its top from the
 * number of rows above it, so a change to the rows moves the blocks below. The pictures and the
 * overdue mark come from the main window's own drawing code, while the frame and the square are
 * drawn here.
 */
#include "viewers/symbollegend.h"

#include <QPainter>

#include "mainwindow/eyespictures.h"
#include "mainwindow/outlinedraw.h"
#include "mainwindow/statepictures.h"

namespace {

constexpr int LegendWidth = 330;
// The blocks start at 4, at 6 * 18 + 8 = 116 and at 9 * 18 + 14 = 176. Another symbol row pushes
// the lower two down by 18, and this height has to grow with them.
constexpr int LegendHeight = 218;
constexpr int SymbolRows = 6;
constexpr int RowHeight = 18;

// The outline marks around a page picture at X, Y: the red frame of unread data and the blue square of
// data that changed in the last retrieval, as the outline draws them.
void DrawMarkedPage(QPainter& Painter, int X, int Y, bool Unread, bool New) {
  Painter.drawImage(X, Y, StatePictures()[TStatePicture::DocumentImage]);
  if (Unread) {
    Painter.setPen(Qt::red);
    // Without a fill the page picture stays visible inside the frame.
    Painter.setBrush(Qt::NoBrush);
    // An outline one pixel wide covers one pixel more than the size given, here 16 by 12.
    Painter.drawRect(X, Y, 15, 11);
  }
  if (New) Painter.fillRect(X + 10, Y + 6, 4, 4, Qt::blue);
}

// The text lambda captures y by reference, so each step of RowHeight moves the picture and its
// text together.
void DrawSymbolRows(QPainter& Painter) {
  const QImage& emptyPage = StatePictures()[TStatePicture::NilDocumentImage];
  int y = 4;
  auto text = [&](int X, const QString& Text) {
    Painter.setPen(Qt::black);
    Painter.drawText(QRect(X, y, LegendWidth - X, RowHeight), Qt::AlignLeft | Qt::AlignVCenter, Text);
  };
  DrawMarkedPage(Painter, 4, y + 3, true, false);
  text(26, "Red frame: data not read yet");
  y += RowHeight;
  DrawMarkedPage(Painter, 4, y + 3, false, true);
  text(26, "Small blue square: new data");
  y += RowHeight;
  Painter.drawImage(4, y + 3, emptyPage);
  text(26, "Blank page: no data yet");
  y += RowHeight;
  Painter.drawImage(4, y + 3, StatePictures()[TStatePicture::DocumentImage]);
  text(26, "Page with text: data exists");
  y += RowHeight;
  Painter.drawImage(4, y + 3, StatePictures()[TStatePicture::QuestionImage]);
  text(26, "\"?\": major error    \"!\": minor error");
  y += RowHeight;
  Painter.drawImage(4, y + 3, StatePictures()[TStatePicture::DocumentImage]);
  DrawOverdueMark(Painter, QRect(4, y + 3, 16, 12));
  text(26, "Clock: overdue, not retrieved for over 3 intervals");
}

// Which marks an item shows for the same or new data, with the latest version read or not.
void DrawCombinationTable(QPainter& Painter, int Top) {
  // Texts are placed by their baseline, 12 below the top of their row, and pictures by their top
  // edge, 3 below it.
  const int left = 4;
  const int columnA = 130;
  const int columnB = 230;
  Painter.setPen(Qt::black);
  Painter.drawText(columnA, Top + 12, "Latest read");
  Painter.drawText(columnB, Top + 12, "Not read");
  Painter.drawText(left, Top + RowHeight + 12, "Same data retrieved");
  Painter.drawText(left, Top + 2 * RowHeight + 12, "New data this time");
  DrawMarkedPage(Painter, columnA + 20, Top + RowHeight + 3, false, false);
  DrawMarkedPage(Painter, columnB + 20, Top + RowHeight + 3, true, false);
  DrawMarkedPage(Painter, columnA + 20, Top + 2 * RowHeight + 3, false, true);
  DrawMarkedPage(Painter, columnB + 20, Top + 2 * RowHeight + 3, true, true);
}

void DrawFaces(QPainter& Painter, int Top) {
  const struct {
    int Frame;
    const char* Meaning;
  } faces[] = {{1, "Retrieving"}, {0, "Automatic on"}, {-1, "Automatic off"}};
  int x = 4;
  for (const auto& face : faces) {
    Painter.drawPixmap(x, Top, EyesPicture(face.Frame));
    Painter.setPen(Qt::black);
    Painter.drawText(x + 20, Top + 12, face.Meaning);
    // Three faces at 4, 112 and 220 fill the width of 330; a fourth would start at 328 and be cut
    // off.
    x += 108;
  }
}

}  // namespace

// A pixmap needs the application object, so this cannot run before that exists.
QPixmap SymbolLegend() {
  QPixmap legend(LegendWidth, LegendHeight);
  legend.fill(QColor(192, 192, 192));
  QPainter painter(&legend);
  DrawSymbolRows(painter);
  DrawCombinationTable(painter, SymbolRows * RowHeight + 8);
  DrawFaces(painter, (SymbolRows + 3) * RowHeight + 14);
  return legend;
}
