#include "viewers/gifpicture.h"

#include <gtest/gtest.h>

#include <QFile>

#include "views/gif.h"
#include "views/gifzoom.h"

namespace {

// The peak resident size of this process so far, in kilobytes.
qint64 PeakKilobytes() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  return 0;
}

// Four colours in quarters, so a wrong mapping from screen to picture shows as a wrong colour.
QImage Quarters(int Side) {
  QImage picture(Side, Side, QImage::Format_Indexed8);
  picture.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)});
  for (int y = 0; y < Side; ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < Side; ++x) row[x] = uchar((y >= Side / 2) * 2 + (x >= Side / 2));
  }
  return picture;
}

}  // namespace

TEST(GifPicture, PaintsThePartOnScreenAtItsZoom) {
  TGifPicture view;
  view.SetPicture(Quarters(8));
  view.resize(GifZoomSize({8, 8}, 5));  // 800%: 64 x 64
  const QImage shown = view.grab(QRect(0, 0, 64, 64)).toImage();
  EXPECT_EQ(shown.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(60, 5), qRgb(0, 255, 0));
  EXPECT_EQ(shown.pixel(5, 60), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(60, 60), qRgb(255, 255, 0));
  // An exposed part alone, away from the origin, maps to the same pixels.
  const QImage part = view.grab(QRect(30, 30, 4, 4)).toImage();
  EXPECT_EQ(part.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(part.pixel(3, 3), qRgb(255, 255, 0));
}

TEST(GifPicture, TheLargestPictureAtTheHighestZoomCostsNoScaledCopy) {
  TGifPicture view;
  view.SetPicture(Quarters(LargestGifSide));
  const QSize zoomed = GifZoomSize({LargestGifSide, LargestGifSide}, 5);
  ASSERT_EQ(zoomed, QSize(32768, 32768));
  view.resize(zoomed);
  const qint64 before = PeakKilobytes();
  const QImage corner = view.grab(QRect(16384 - 8, 16384 - 8, 16, 16)).toImage();
  EXPECT_EQ(corner.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(corner.pixel(15, 15), qRgb(255, 255, 0));
  // A scaled copy of the whole would take gigabytes; a converted copy of the picture a gigabyte.
  EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}
