/*
 * Builds the pictures of the outline rows from character drawings and hands out one shared set.
 * Each drawing has 12 strings of 16 characters, a character for each pixel, which CharPicture
 * turns into an image. The images sit in an array at the positions of their TStatePicture values,
 * and StatePictures fills it on its first call.
 */
#include "mainwindow/statepictures.h"

#include "mainwindow/charpicture.h"

namespace {

TStatePictures MakeStatePictures() {
  TStatePictures p;
  // The index comes from the enum, so the order of these blocks is free. A new enum value needs a
  // larger array and a block here, or its image stays null.
  p.Images[static_cast<size_t>(TStatePicture::FolderImage)] = CharPicture({
      "................",
      "..kkkk..........",
      ".k.y.yk.........",
      ".kkkkkkkkkkkkk..",
      ".ky.y.y.y.y.yk..",
      ".k.y.y.y.y.y.k..",
      ".ky.y.y.y.y.yk..",
      ".k.y.y.y.y.y.k..",
      ".ky.y.y.y.y.yk..",
      ".k.y.y.y.y.y.k..",
      ".kgggggggggggk..",
      ".kkkkkkkkkkkkk..",
  });
  p.Images[static_cast<size_t>(TStatePicture::FolderOpenImage)] = CharPicture({
      "................",
      ".kkkk...........",
      ".k.k.kkkkkkk....",
      ".kk.k.k.k.k.k...",
      ".k.kkkkkkkkkkkkk",
      ".k.kygygygygygk.",
      ".kkygygygygygk..",
      ".kygygygygygyk..",
      ".kgygygygygyk...",
      ".kygygygygygk...",
      ".kkkkkkkkkkkk...",
      "................",
  });
  // The closed folder with a plus in its middle, five pixels wide and high around column 7.
  p.Images[static_cast<size_t>(TStatePicture::FolderPlusImage)] = CharPicture({
      "................",
      "..kkkk..........",
      ".k.y.yk.........",
      ".kkkkkkkkkkkkk..",
      ".ky.y.yky.y.yk..",
      ".k.y.y.k.y.y.k..",
      ".ky.ykkkkky.yk..",
      ".k.y.y.k.y.y.k..",
      ".ky.y.yky.y.yk..",
      ".k.y.y.y.y.y.k..",
      ".kgggggggggggk..",
      ".kkkkkkkkkkkkk..",
  });
  // Column 7 is blank from row 2 to row 8, which is where DrawOutline1Image puts its exclamation
  // mark.
  p.Images[static_cast<size_t>(TStatePicture::DocumentImage)] = CharPicture({
      "..kkkkkkk.......",
      "..k.....kk......",
      "..k.....k.k.....",
      "..k.....kkkk....",
      "..k........k....",
      "..k........k....",
      "..k........k....",
      "..k........k....",
      "..k........k....",
      "..k........k....",
      "..k........k....",
      "..kkkkkkkkkk....",
  });
  p.Images[static_cast<size_t>(TStatePicture::RetrievingDocImage)] = CharPicture({
      "..kkkkkkk.......",
      "..k.....kk......",
      "..k.....k.k.....",
      "..k.....kkkk....",
      "..k........k....",
      "..k...rr...k....",
      "..k..rrrm..k....",
      "..k..rrmm..k....",
      "..k...mm...k....",
      "..k........k....",
      "..k........k....",
      "..kkkkkkkkkk....",
  });
  // The page's outline with gaps between its pixels.
  p.Images[static_cast<size_t>(TStatePicture::NilDocumentImage)] = CharPicture({
      "..k.k.k.k.......",
      ".........k......",
      "..k.....k.k.....",
      ".........k.k....",
      "..k.............",
      "...........k....",
      "..k.............",
      "...........k....",
      "..k.............",
      "...........k....",
      "..k.............",
      "...k.k.k.k.k....",
  });
  // The ball has the same place as in RetrievingDocImage, rows 5 to 8, so it does not jump when
  // the first data arrives.
  p.Images[static_cast<size_t>(TStatePicture::NilRetrievingDocImage)] = CharPicture({
      "..k.k.k.k.......",
      ".........k......",
      "..k.....k.k.....",
      ".........k.k....",
      "..k.............",
      "......rr...k....",
      "..k..rrrm.......",
      ".....rrmm..k....",
      "..k...mm........",
      "...........k....",
      "..k.............",
      "...k.k.k.k.k....",
  });
  // Stays within the page's columns 2 to 11, as it is drawn into the same rectangle after the
  // page.
  p.Images[static_cast<size_t>(TStatePicture::QuestionImage)] = CharPicture({
      "................",
      "......gkkg......",
      ".....gk..kg.....",
      ".....kg..gk.....",
      ".........gk.....",
      "........gkg.....",
      ".......gkg......",
      ".......kg.......",
      ".......kg.......",
      "................",
      ".......kg.......",
      ".......kg.......",
  });
  return p;
}

}  // namespace

const TStatePictures& StatePictures() {
  // A static local is initialised once, even with several threads calling, and the reference stays
  // valid until the program ends.
  static const TStatePictures pictures = MakeStatePictures();
  return pictures;
}
