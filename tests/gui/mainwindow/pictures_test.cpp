/*
 * Checks the small built-in pictures pixel by pixel: the state pictures of the outline, the frames
 * of the eyes, and the function that turns rows of characters into an image. Images are compared
 * by colour, so a changed drawing shows up here.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "mainwindow/charpicture.h"
#include "mainwindow/eyespictures.h"
#include "mainwindow/statepictures.h"

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb White = qRgb(255, 255, 255);

// Image.pixel looks up the colour table of an indexed image, so the set holds real colours and not
// table indices.
std::set<QRgb> Colours(const QImage& Image) {
  std::set<QRgb> found;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) found.insert(Image.pixel(x, y));
  return found;
}

TEST(StatePictures, SixteenBySixteenColourPicturesOnWhite) {
  const TStatePictures& p = StatePictures();
  for (const QImage& image : p.Images) {
    EXPECT_EQ(image.size(), QSize(16, 12));
    EXPECT_LE(image.colorCount(), 16);
    EXPECT_EQ(image.pixel(15, 0), White);
  }
  // The red ball marks the retrieving pages and nothing else.
  for (auto picture : {TStatePicture::RetrievingDocImage, TStatePicture::NilRetrievingDocImage})
    EXPECT_TRUE(Colours(p[picture]).count(Red));
  for (auto picture : {TStatePicture::DocumentImage, TStatePicture::NilDocumentImage})
    EXPECT_FALSE(Colours(p[picture]).count(Red));
  // The folder with entries is the closed folder with a plus sign added.
  const QImage folder = p[TStatePicture::FolderImage].convertToFormat(QImage::Format_RGB32);
  const QImage plus = p[TStatePicture::FolderPlusImage].convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) differing += folder.pixel(x, y) != plus.pixel(x, y);
  // Two bars of five pixels share the middle one: 5 + 5 - 1 = 9.
  EXPECT_EQ(differing, 9) << "a plus of 5 x 5 pixels";
}

TEST(EyesPictures, FacesWithPupilsThatCircle) {
  std::set<size_t> faces;
  // Frames run from -1 to 4, which makes six; the numbers just outside, -2 and 5, give a null
  // picture.
  for (int frame = -1; frame <= 4; ++frame) {
    const QImage image = EyesPicture(frame).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(16, 16)) << frame;
    EXPECT_EQ(image.pixel(0, 0), qRgb(192, 192, 192)) << "grey background";
    faces.insert(qHashBits(image.constBits(), image.sizeInBytes()));
  }
  EXPECT_EQ(faces.size(), 6u) << "six different faces";
  EXPECT_TRUE(EyesPicture(5).isNull());
  EXPECT_TRUE(EyesPicture(-2).isNull());
}

TEST(CharPicture, RefusesUnknownColoursAndRaggedRows) {
  EXPECT_THROW(CharPicture({"k.", "kz"}), std::invalid_argument);
  EXPECT_THROW(CharPicture({"k.", "k"}), std::invalid_argument);
  // Each string is a row and each character a pixel: "r" is at x 1, y 0 and "b" at x 0, y 1.
  const QImage image = CharPicture({"kr", "b."});
  EXPECT_EQ(image.pixel(1, 0), Red);
  EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
}

}  // namespace
