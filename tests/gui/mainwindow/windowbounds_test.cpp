#include "mainwindow/windowbounds.h"

#include <gtest/gtest.h>

TEST(FitOnScreen, TheWholeWindowWithItsFrameIsReachableAtEveryScale) {
  // A 1600 x 1000 screen with a 40-pixel panel at the top: at scale 2 Qt sees it as 800 x 480 logical
  // pixels below a 20-pixel panel.
  const QRect scale1(0, 40, 1600, 960);
  const QRect scale2(0, 20, 800, 480);
  const QMargins frame(4, 24, 4, 4);
  const struct {
    QRect Window, Available;
    QMargins Frame;
    QRect Expected;
  } cases[] = {
      {QRect(602, 240, 900, 800), scale1, {}, QRect(602, 200, 900, 800)},    // moved up, not shrunk
      {QRect(602, 240, 900, 800), scale2, {}, QRect(0, 20, 800, 480)},       // the seen 1800 x 1600 case
      {QRect(100, 120, 400, 300), scale1, {}, QRect(100, 120, 400, 300)},    // fits: left as it is
      {QRect(-300, -50, 400, 300), scale2, {}, QRect(0, 20, 400, 300)},      // off the top left
      {QRect(1500, 900, 400, 300), scale1, {}, QRect(1200, 700, 400, 300)},  // off the bottom right
      {QRect(10, 10, 400, 300), QRect(), {}, QRect(10, 10, 400, 300)},       // no screen known
      // The frame counts: the client shrinks by it, and the status line stays on the screen.
      {QRect(0, 20, 700, 480), scale2, frame, QRect(0, 20, 700, 452)},
      {QRect(0, 0, 1600, 1000), scale1, frame, QRect(0, 40, 1592, 932)},
      {QRect(100, 120, 400, 300), scale1, frame, QRect(100, 120, 400, 300)},
  };
  for (const auto& c : cases) {
    const QRect fitted = FitOnScreen(c.Window, c.Available, c.Frame);
    EXPECT_EQ(fitted, c.Expected) << fitted.x() << ',' << fitted.y() << ' ' << fitted.width() << 'x'
                                  << fitted.height();
  }
}

TEST(FitOnScreen, DevicePixelsMeanTheSameSpotAtEveryScale) {
  const QRect device(1700, 50, 700, 900);
  // A second screen to the right of a first one 1600 wide, at scale 2.
  const QRect logical = FromDevicePixels(device, QPoint(1600, 0), 2);
  EXPECT_EQ(logical, QRect(1650, 25, 350, 450));
  EXPECT_EQ(ToDevicePixels(logical, QPoint(1600, 0), 2), device);
  EXPECT_EQ(FromDevicePixels(device, QPoint(0, 0), 1), device);
  EXPECT_EQ(GuessedFrame(1), QMargins(6, 32, 6, 6));
  EXPECT_EQ(GuessedFrame(2), QMargins(3, 16, 3, 3));
}
