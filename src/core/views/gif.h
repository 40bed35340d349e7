#pragma once
// Turns the first image of a GIF file into an uncompressed 8-bit Windows bitmap file (256-entry palette,
// bottom-up rows), the form the data window loads its picture from.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

class QIODevice;

// The results of a conversion.
enum TGifResult : quint16 {
  GifConverted = 0,
  GifNotDecoded = 2,     // not "GIF" at the start, or the data is damaged, truncated or too large
  GifNoGlobalTable = 3,  // even when the image has a local table
  GifNoImage = 4,        // a block other than an extension or an image comes before the first image
};

// Sides above this are refused before anything is allocated.
constexpr int LargestGifSide = 16384;

// Decodes Gif into the bytes of a whole bitmap file, which Bmp holds only when the result is
// GifConverted. RowStored runs after every stored row.
quint16 GifToBmpBytes(QByteArrayView Gif, QByteArray& Bmp, const std::function<void()>& RowStored = {});

// One conversion of a GIF response body into a bitmap file; made for the conversion and dropped after it.
class TGif {
 public:
  // Copies all of Source, from its start whatever its position, then converts it into FileName, which
  // is written (created or replaced) only when the result is GifConverted. Throws std::runtime_error when
  // the file cannot be written.
  quint16 GifToBmp(QIODevice& Source, const QString& FileName);

  // Runs after every stored row; the window lets its pending events through here, so it must expect
  // re-entry and keep this object alive until GifToBmp returns. None by default.
  std::function<void()> ProcessMessages;

 private:
  QByteArray Stream;
};
