#pragma once
// The eight state pictures of the outline rows: 16 x 12 pixels, 16 colours, on white.
#include <QImage>
#include <array>

enum class TStatePicture {
  FolderImage,            // closed folder
  FolderOpenImage,        // open folder
  FolderPlusImage,        // closed folder holding entries
  DocumentImage,          // page with data
  RetrievingDocImage,     // page with data, being retrieved
  NilDocumentImage,       // dotted page: no data
  NilRetrievingDocImage,  // dotted page being retrieved
  QuestionImage,          // the connection could not be opened
};

struct TStatePictures {
  std::array<QImage, 8> Images;
  const QImage& operator[](TStatePicture Picture) const { return Images[static_cast<size_t>(Picture)]; }
};

// The program's pictures, made once.
const TStatePictures& StatePictures();
