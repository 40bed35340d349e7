/*
 * Turns rows of key characters into an indexed image. A character's place in Keys becomes the
 * pixel's value, which picks the colour at the same place in Colours, so the two must keep the
 * same order.
 */
#include "mainwindow/charpicture.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr char Keys[] =
    "kmGonpts"
    "grlybfa.";
constexpr QRgb Colours[16] = {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                              0xff008080, 0xffc0c0c0, 0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
                              0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};

int ColourIndex(char Key) {
  // strchr also finds the closing null, which would give index 16, one past the last colour.
  const char* found = Key ? std::strchr(Keys, Key) : nullptr;
  if (!found) throw std::invalid_argument("unknown picture colour key");
  return static_cast<int>(found - Keys);
}

}  // namespace

QImage CharPicture(std::initializer_list<const char*> Rows) {
  if (Rows.size() == 0) throw std::invalid_argument("empty picture");
  const int width = static_cast<int>(std::strlen(*Rows.begin()));
  QImage image(width, static_cast<int>(Rows.size()), QImage::Format_Indexed8);
  image.setColorTable(QList<QRgb>(std::begin(Colours), std::end(Colours)));
  int y = 0;
  for (const char* row : Rows) {
    // Checked before the row's pixels are read, since a shorter row would be read past its end.
    if (static_cast<int>(std::strlen(row)) != width) throw std::invalid_argument("ragged picture row");
    for (int x = 0; x < width; ++x) image.setPixel(x, y, static_cast<uint>(ColourIndex(row[x])));
    ++y;
  }
  return image;
}
