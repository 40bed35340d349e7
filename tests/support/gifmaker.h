#pragma once
// GIF files built byte by byte, so a test controls every pixel, code and block the decoder sees.
#include <QByteArray>
#include <QByteArrayView>

// Codes of given widths packed least significant bit first, as the decoder reads them.
class TCodePacker {
 public:
  void Add(int Code, int Bits);
  QByteArray Bytes() const;

 private:
  QByteArray Packed;
  quint32 Buffer = 0;
  int Count = 0;
};

// LZW compression of one pixel per byte: a clear code first, the end code last. With ClearWhenFull
// unset a full table is kept, and 12-bit codes go on without new entries.
QByteArray LzwCompress(QByteArrayView Pixels, int MinimumCodeSize, bool ClearWhenFull = true);

// Entries distinct colours, 3 bytes each.
QByteArray TestPalette(int Entries);

struct TGifParts {
  int Width = 0;
  int Height = 0;
  QByteArray Signature = "GIF89a";
  QByteArray GlobalTable = TestPalette(256);  // empty: no global table
  QByteArray LocalTable;                      // empty: none
  bool Interlaced = false;
  QByteArray BeforeImage;  // extension blocks, or whatever a test puts there
  int MinimumCodeSize = 8;
  QByteArray Codes;  // the packed image data, split into sub-blocks by MakeGif
};

QByteArray MakeGif(const TGifParts& Parts);
// A GIF of Width x Height pixels given in row order; an interlaced one stores them in its pass order.
QByteArray MakeGifOfPixels(int Width, int Height, QByteArrayView Pixels, bool Interlaced = false);
// Pixels whose runs and repeats exercise every path of the decoder's table.
QByteArray TestPixels(int Count, int Colours, quint32 Seed);
