#include "mainwindow/eyespictures.h"

#include <array>

#include "mainwindow/charpicture.h"

namespace {

// Two white eyes of 4 x 4 pixels with their top left corners at EyeLeft and EyeRight, row EyeTop.
constexpr int EyeTop = 4;
constexpr int EyeLeft = 3;
constexpr int EyeRight = 9;

QImage OpenFace() {
  return CharPicture({
      "ssssssssssssssss",
      "ssssskkkkkksssss",
      "ssskkyyyyyykksss",
      "sskkyyyyyyyykkss",
      "ssk....yy....kss",
      "sky....yy....yks",
      "sky....yy....yks",
      "sky....yy....yks",
      "skyyyyyyyyyyyyks",
      "skyyyyyyyyyyyyks",
      "skyykyyyyyykyyks",
      "sskyykyyyykyykss",
      "sskkyykkkkyykkss",
      "ssskkyyyyyykksss",
      "ssssskkkkkksssss",
      "ssssssssssssssss",
  });
}

QImage SleepyFace() {
  return CharPicture({
      "ssssssssssssssss",
      "ssssskkkkkksssss",
      "ssskkyyyyyykksss",
      "sskkyyyyyyyykkss",
      "sskyyyyyyyyyykss",
      "skyyyyyyyyyyyyks",
      "skykkkkyykkkkyks",
      "skyyyyyyyyyyyyks",
      "skyyyyyyyyyyyyks",
      "skyyyyyyyyyyyyks",
      "skyyyyyyyyyyyyks",
      "sskyyykyykyyykss",
      "sskkyyykkyyykkss",
      "ssskkyyyyyykksss",
      "ssssskkkkkksssss",
      "ssssssssssssssss",
  });
}

// Where a 2 x 2 pupil sits inside its eye for frames 0 to 4: bottom, lower right, lower left, upper
// left, upper right.
constexpr std::array<QPoint, 5> PupilOffsets = {QPoint(1, 2), QPoint(2, 2), QPoint(0, 2), QPoint(0, 0),
                                                QPoint(2, 0)};

QImage EyesFrame(int Frame) {
  QImage face = OpenFace();
  const QPoint offset = PupilOffsets[static_cast<size_t>(Frame)];
  const uint black = 0;
  for (int eyeLeft : {EyeLeft, EyeRight})
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
        face.setPixel(eyeLeft + offset.x() + dx, EyeTop + offset.y() + dy, black);
  return face;
}

}  // namespace

QPixmap EyesPicture(int Frame) {
  if (Frame == -1) return QPixmap::fromImage(SleepyFace());
  if (Frame < 0 || Frame > 4) return QPixmap();
  return QPixmap::fromImage(EyesFrame(Frame));
}
