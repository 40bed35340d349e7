/*
 * Scales a picture's size by a fixed factor, then halves oversized results on both sides together
 * so the proportions hold.
 */
#include "views/gifzoom.h"

#include <array>
#include <cmath>

namespace {

constexpr std::array<double, GifZoomCount> ZoomFactors{0.25, 0.5, 1, 2, 4, 8};
constexpr int LargestSide = 8000;

int Scaled(int Side, double Factor) {
  return static_cast<int>(std::nearbyint(Side * Factor));
}

}  // namespace

QSize GifZoomSize(QSize Picture, int ZoomIndex) {
  const double factor = ZoomIndex >= 0 && ZoomIndex < GifZoomCount ? ZoomFactors[ZoomIndex] : 1.0;
  int height = Scaled(Picture.height(), factor);
  int width = Scaled(Picture.width(), factor);
  if (height > LargestSide) {
    height /= 2;
    width /= 2;
  }
  // Tests the width as already halved above: 20000 by 9000 becomes 10000 by 4500, then 5000 by
  // 2250.
  if (width > LargestSide) {
    height /= 2;
    width /= 2;
  }
  return {width, height};
}
