#include "views/gif.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <stdexcept>

#include "gifmaker.h"

namespace {

QByteArray SeedFile(const QString& Name) {
  QFile file(QStringLiteral(PAGEMOLE_SOURCE_DIR "/fuzz/corpus/gif/") + Name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name.toStdString();
  return file.readAll();
}

quint32 Word(const QByteArray& Bytes, int At, int Size = 4) {
  quint32 value = 0;
  for (int i = Size - 1; i >= 0; --i) value = value << 8 | quint8(Bytes[At + i]);
  return value;
}

// A converted bitmap, read back through its own header.
struct TBitmap {
  QByteArray Bytes;
  int Width() const { return int(Word(Bytes, 18)); }
  int Height() const { return int(Word(Bytes, 22)); }
  int Stride() const { return (Width() + 3) & ~3; }
  quint8 Pixel(int X, int Y) const { return quint8(Bytes[1078 + (Height() - 1 - Y) * Stride() + X]); }
  QByteArray Pixels() const {
    QByteArray pixels;
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x) pixels.append(char(Pixel(x, y)));
    return pixels;
  }
};

// A colour table as the bitmap's palette holds it: 256 entries of blue, green, red and 0.
QByteArray BmpPalette(const QByteArray& Table) {
  QByteArray palette(1024, '\0');
  for (int i = 0; i < Table.size() / 3; ++i)
    for (int c = 0; c < 3; ++c) palette[4 * i + c] = Table[3 * i + 2 - c];
  return palette;
}

TBitmap Converted(const QByteArray& Gif) {
  TBitmap bitmap;
  EXPECT_EQ(GifToBmpBytes(Gif, bitmap.Bytes), GifConverted);
  return bitmap;
}

quint16 Result(const QByteArray& Gif) {
  QByteArray bmp;
  const quint16 result = GifToBmpBytes(Gif, bmp);
  EXPECT_TRUE(result == GifConverted || bmp.isEmpty());
  return result;
}

}  // namespace

// Files written by another program, read back by another decoder: Qt's GIF reader on the GIF and Qt's
// BMP reader on our bitmap must agree on every pixel.
TEST(GifToBmp, AgreesWithAnotherDecoderOnFilesOfAnotherEncoder) {
  for (const char* name : {"photo.gif", "interlaced.gif", "five.gif", "single.gif", "animated.gif"}) {
    SCOPED_TRACE(name);
    const QByteArray gif = SeedFile(name);
    const QImage expected = QImage::fromData(gif, "GIF").convertToFormat(QImage::Format_RGB32);
    const QImage ours = QImage::fromData(Converted(gif).Bytes, "BMP").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(ours.size(), expected.size());
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x)
        ASSERT_EQ(ours.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
  }
}

TEST(GifToBmp, InterlacedImageGivesTheBitmapOfItsTwin) {
  EXPECT_EQ(Converted(SeedFile("interlaced.gif")).Bytes, Converted(SeedFile("photo.gif")).Bytes);
  // Heights where the passes start past the last row, or end just at it.
  for (int height : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 29}) {
    SCOPED_TRACE(height);
    const QByteArray pixels = TestPixels(13 * height, 256, quint32(height));
    EXPECT_EQ(Converted(MakeGifOfPixels(13, height, pixels, true)).Bytes,
              Converted(MakeGifOfPixels(13, height, pixels, false)).Bytes);
  }
}

TEST(GifToBmp, WritesTheBitmapHeadersAndPalette) {
  const QByteArray gif = SeedFile("single.gif");
  const QByteArray bmp = Converted(gif).Bytes;
  ASSERT_EQ(bmp.size(), 1082);
  EXPECT_EQ(bmp.first(2), "BM");
  EXPECT_EQ(Word(bmp, 2), 1082u);
  EXPECT_EQ(Word(bmp, 6), 0u);
  EXPECT_EQ(Word(bmp, 10), 1078u);
  const quint32 info[] = {40, 1, 1};  // size, width, height
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Word(bmp, 14 + 4 * i), info[i]);
  EXPECT_EQ(Word(bmp, 26, 2), 1u);                // planes
  EXPECT_EQ(Word(bmp, 28, 2), 8u);                // bits per pixel
  const quint32 rest[] = {0, 0, 143, 143, 0, 0};  // compression, image size, resolutions, colours
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Word(bmp, 30 + 4 * i), rest[i]) << i;
  // single.gif holds a two-entry table whose first colour is 12 34 56.
  EXPECT_EQ(bmp.sliced(54, 4), QByteArray("\x56\x34\x12\x00", 4));
  EXPECT_EQ(bmp.sliced(62, 1016), QByteArray(1016, '\0'));

  // A transparent colour and a comment change nothing: the palette is the global table as it stands.
  const QByteArray transparent = SeedFile("transparent.gif");
  EXPECT_EQ(Converted(transparent).Bytes.sliced(54, 1024), BmpPalette(transparent.sliced(13, 16 * 3)));
}

TEST(GifToBmp, RowsArePaddedToTheStride) {
  const TBitmap five = Converted(SeedFile("five.gif"));
  EXPECT_EQ(five.Bytes.size(), 1078 + 8 * 3);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(five.Bytes.sliced(1078 + 8 * y + 5, 3), QByteArray(3, '\0'));
}

TEST(GifToBmp, DecodesWhatWasEncoded) {
  struct TCase {
    int Width, Height, Colours, MinimumCodeSize;
    bool ClearWhenFull;
  };
  // Noise fills the table many times over, with and without a clear code when it is full; a two-colour
  // image uses the smallest codes; 2500 pixels wide is wider than any fixed row.
  for (const TCase& c :
       {TCase{300, 200, 256, 8, true}, TCase{300, 200, 256, 8, false}, TCase{64, 64, 2, 2, true},
        TCase{40, 30, 4, 2, true}, TCase{2500, 3, 200, 8, true}, TCase{50, 40, 16, 11, true}}) {
    SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " min " << c.MinimumCodeSize);
    const QByteArray pixels = TestPixels(c.Width * c.Height, c.Colours, quint32(c.Width));
    TGifParts parts;
    parts.Width = c.Width;
    parts.Height = c.Height;
    parts.MinimumCodeSize = c.MinimumCodeSize;
    parts.Codes = LzwCompress(pixels, c.MinimumCodeSize, c.ClearWhenFull);
    EXPECT_EQ(Converted(MakeGif(parts)).Pixels(), pixels);
  }
}

TEST(GifToBmp, UsesTheLocalTableAndTheFirstImageOnly) {
  TGifParts parts;
  parts.Width = 2;
  parts.Height = 1;
  parts.LocalTable = QByteArray("\x01\x02\x03\x04\x05\x06", 6);
  parts.Codes = LzwCompress(QByteArray("\x00\x01", 2), 8);
  QByteArray gif = MakeGif(parts);
  gif.chop(1);
  gif.append(",not an image at all");  // a second image is never read
  const QByteArray bmp = Converted(gif).Bytes;
  EXPECT_EQ(bmp.sliced(54, 1024), BmpPalette(parts.LocalTable));
  EXPECT_EQ(bmp.sliced(1078, 2), QByteArray("\x00\x01", 2));

  const TBitmap animated = Converted(SeedFile("animated.gif"));
  EXPECT_EQ(animated.Pixels(), QByteArray(9 * 7, char(animated.Pixel(0, 0))));
}

TEST(GifToBmp, EndsEarlyOnAnEndCodeAndIgnoresSurplusPixels) {
  const QByteArray pixels = TestPixels(8 * 6, 256, 7);
  TGifParts parts;
  parts.Width = 8;
  parts.Height = 6;

  // Two rows and half a row, then a clear code and the end code: the bitmap keeps its size, and the
  // unfinished row is zero like the rows never reached.
  TCodePacker early;
  for (char pixel : pixels.first(20)) early.Add(quint8(pixel), 9);
  early.Add(256, 9);
  early.Add(256, 9);
  early.Add(257, 9);
  parts.Codes = early.Bytes();
  const TBitmap partial = Converted(MakeGif(parts));
  EXPECT_EQ(partial.Bytes.size(), 1078 + 8 * 6);
  EXPECT_EQ(partial.Pixels(), pixels.first(16) + QByteArray(32, '\0'));

  // More pixels than the image holds, in rows wider than the headers in front of them:
  // the bitmap has exactly the image's rows, and nothing lands outside them.
  TGifParts wide;
  wide.Width = 1500;
  wide.Height = 3;
  const QByteArray widePixels = TestPixels(1500 * 5, 256, 8);
  wide.Codes = LzwCompress(widePixels, 8);
  const TBitmap exact = Converted(MakeGif(wide));
  EXPECT_EQ(exact.Pixels(), widePixels.first(1500 * 3));
  EXPECT_EQ(exact.Bytes.sliced(54, 1024), BmpPalette(wide.GlobalTable));
}

TEST(GifToBmp, GivesItsResultsForFilesItCannotShow) {
  const QByteArray good = SeedFile("photo.gif");
  TGifParts localOnly;
  localOnly.Width = localOnly.Height = 1;
  localOnly.GlobalTable.clear();
  localOnly.LocalTable = TestPalette(2);
  localOnly.Codes = LzwCompress(QByteArray(1, '\1'), 2);

  QByteArray lowerCase = good;
  lowerCase.replace(0, 3, "gif");
  QByteArray trailerFirst = good.first(13 + 768);
  trailerFirst.append(";");
  QByteArray unknownBlock = good.first(13 + 768);
  unknownBlock.append("\x2A\x00,", 3);

  struct TCase {
    const char* Name;
    QByteArray Gif;
    quint16 Expected;
  };
  for (const TCase& c : {TCase{"lower-case signature", lowerCase, GifNotDecoded},
                         TCase{"only a local table", MakeGif(localOnly), GifNoGlobalTable},
                         TCase{"trailer before any image", trailerFirst, GifNoImage},
                         TCase{"unknown block", unknownBlock, GifNoImage}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Result(c.Gif), c.Expected);
  }
}

TEST(GifToBmp, RefusesDamagedDataWithoutReadingPastIt) {
  const QByteArray pixels = TestPixels(30 * 20, 256, 3);
  TGifParts parts;
  parts.Width = 30;
  parts.Height = 20;
  parts.Codes = LzwCompress(pixels, 8);
  const QByteArray gif = MakeGif(parts);

  // Cut so that a pixel code is missing, the file is refused; with every data byte there, the rows are.
  const qsizetype dataEnd = gif.size() - 2;  // the block terminator and the trailer follow
  for (qsizetype size = 0; size < gif.size(); ++size) {
    SCOPED_TRACE(size);
    // Heap copies of exactly the cut size, so the sanitizer sees any read past them.
    const QByteArray cut(gif.constData(), size);
    QByteArray bmp;
    const quint16 result = GifToBmpBytes(cut, bmp);
    // The end code takes at most three bytes, and the first of three also holds pixel bits.
    if (size <= dataEnd - 3) {
      EXPECT_EQ(result, GifNotDecoded);
    } else if (size >= dataEnd) {
      EXPECT_EQ(TBitmap{bmp}.Pixels(), pixels);
    }
  }

  TGifParts damaged = parts;
  const auto codes = [](std::initializer_list<int> Codes) {
    TCodePacker packer;
    for (int code : Codes) packer.Add(code, 9);
    return packer.Bytes();
  };
  struct TCase {
    const char* Name;
    int MinimumCodeSize;
    QByteArray Codes;
    int Width, Height;
  };
  for (const TCase& c : {
           TCase{"code beyond the next free one", 8, codes({256, 5, 6, 300, 7}), 30, 20},
           TCase{"minimum code size of 12", 12, codes({4096}), 30, 20},
           TCase{"end of data before the last row", 8, codes({256, 1, 2, 3}), 30, 20},
           TCase{"width of 0", 8, codes({1, 257}), 0, 20},
           TCase{"side above the largest", 8, codes({1, 257}), LargestGifSide + 1, 1},
       }) {
    SCOPED_TRACE(c.Name);
    damaged.MinimumCodeSize = c.MinimumCodeSize;
    damaged.Codes = c.Codes;
    damaged.Width = c.Width;
    damaged.Height = c.Height;
    EXPECT_EQ(Result(MakeGif(damaged)), GifNotDecoded);
  }

  // Directly after a clear code a code that is not yet in the table counts as 0.
  damaged.Width = 2;
  damaged.Height = 2;
  damaged.MinimumCodeSize = 8;
  damaged.Codes = codes({256, 400, 5, 258, 257});
  EXPECT_EQ(Converted(MakeGif(damaged)).Pixels(), QByteArray("\x00\x05\x00\x05", 4));
}

class TGifFile : public testing::Test {
 protected:
  QString Name(const QString& File) const { return Dir.filePath(File); }
  QTemporaryDir Dir;
};

TEST_F(TGifFile, WritesTheFileOnlyOnSuccessAndCallsTheHookPerRow) {
  QByteArray gif = SeedFile("interlaced.gif");
  QBuffer source(&gif);
  source.open(QIODevice::ReadOnly);
  source.seek(100);  // the whole stream counts, whatever its position
  TGif decoder;
  int rows = 0;
  decoder.ProcessMessages = [&] { ++rows; };
  ASSERT_EQ(decoder.GifToBmp(source, Name("out.bmp")), GifConverted);
  EXPECT_EQ(rows, 23);
  QFile out(Name("out.bmp"));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll(), Converted(gif).Bytes);

  // A failed conversion leaves the earlier file as it was and adds none.
  QByteArray damaged = gif.first(200);
  QBuffer damagedSource(&damaged);
  damagedSource.open(QIODevice::ReadOnly);
  TGif second;
  EXPECT_EQ(second.GifToBmp(damagedSource, Name("out.bmp")), GifNotDecoded);
  EXPECT_EQ(second.GifToBmp(damagedSource, Name("other.bmp")), GifNotDecoded);
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"out.bmp"});
  out.seek(0);
  EXPECT_EQ(out.readAll(), Converted(gif).Bytes);
}

TEST_F(TGifFile, SurvivesAConversionStartedFromItsOwnHook) {
  QByteArray outer = SeedFile("photo.gif");
  QByteArray inner = SeedFile("five.gif");
  QBuffer outerSource(&outer);
  QBuffer innerSource(&inner);
  outerSource.open(QIODevice::ReadOnly);
  innerSource.open(QIODevice::ReadOnly);
  TGif decoder;
  bool entered = false;
  decoder.ProcessMessages = [&] {
    if (entered) return;
    entered = true;
    decoder.ProcessMessages = nullptr;
    EXPECT_EQ(decoder.GifToBmp(innerSource, Name("inner.bmp")), GifConverted);
  };
  ASSERT_EQ(decoder.GifToBmp(outerSource, Name("outer.bmp")), GifConverted);
  QFile file(Name("outer.bmp"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), Converted(outer).Bytes);
}

TEST_F(TGifFile, ThrowsWhenTheFileCannotBeWritten) {
  QByteArray gif = SeedFile("single.gif");
  QBuffer source(&gif);
  source.open(QIODevice::ReadOnly);
  TGif decoder;
  EXPECT_THROW(decoder.GifToBmp(source, Name("missing/folder/out.bmp")), std::runtime_error);
}
