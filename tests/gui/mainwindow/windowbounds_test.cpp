#include "mainwindow/windowbounds.h"

#include <gtest/gtest.h>

TEST(FitOnScreen, TheWholeWindowIsReachableAtEveryScale) {
  // A 1600 x 1000 screen with a 40-pixel panel at the top: at scale 2 Qt sees it as 800 x 480 logical
  // pixels below a 20-pixel panel.
  const QRect scale1(0, 40, 1600, 960);
  const QRect scale2(0, 20, 800, 480);
  const struct {
    QRect Window, Available, Expected;
  } cases[] = {
      {QRect(602, 240, 900, 800), scale1, QRect(602, 200, 900, 800)},  // moved up, not shrunk
      {QRect(602, 240, 900, 800), scale2, QRect(0, 20, 800, 480)},     // the seen 1800 x 1600 case
      {QRect(100, 120, 400, 300), scale1, QRect(100, 120, 400, 300)},  // fits: left as it is
      {QRect(100, 120, 400, 300), scale2, QRect(100, 120, 400, 300)},
      {QRect(-300, -50, 400, 300), scale2, QRect(0, 20, 400, 300)},      // off the top left
      {QRect(1500, 900, 400, 300), scale1, QRect(1200, 700, 400, 300)},  // off the bottom right
      {QRect(10, 10, 400, 300), QRect(), QRect(10, 10, 400, 300)},       // no screen known
  };
  for (const auto& c : cases) {
    const QRect fitted = FitOnScreen(c.Window, c.Available);
    EXPECT_EQ(fitted, c.Expected) << fitted.x() << ',' << fitted.y() << ' ' << fitted.width() << 'x'
                                  << fitted.height();
  }
}
