#include "views/gif.h"

#include <QIODevice>
#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "app/replacefile.h"

namespace {

constexpr int MaxCodeBits = 12;
constexpr int TableSize = 1 << MaxCodeBits;
constexpr int LargestMinimumCodeSize = MaxCodeBits - 1;
constexpr quint32 FileHeaderSize = 14;
constexpr quint32 InfoHeaderSize = 40;
constexpr quint32 PixelDataOffset = FileHeaderSize + InfoHeaderSize + 256 * 4;

// The container, read strictly within its bytes: every read says whether the data had it.
class TByteReader {
 public:
  explicit TByteReader(QByteArrayView Data) : Data(Data) {}

  bool Byte(quint8& Value) {
    if (Pos >= Data.size()) return false;
    Value = quint8(Data[Pos++]);
    return true;
  }
  bool Bytes(quint8* To, qsizetype Count) {
    if (Data.size() - Pos < Count) return false;
    std::copy_n(Data.data() + Pos, Count, reinterpret_cast<char*>(To));
    Pos += Count;
    return true;
  }
  bool Skip(qsizetype Count) {
    if (Data.size() - Pos < Count) return false;
    Pos += Count;
    return true;
  }
  qsizetype Left() const { return Data.size() - Pos; }

  // Sub-blocks (a size byte, then that many bytes) up to the terminating size 0.
  bool SkipSubBlocks() {
    for (quint8 size; Byte(size);) {
      if (size == 0) return true;
      if (!Skip(size)) return false;
    }
    return false;
  }
  // The bytes of the sub-blocks, up to the terminator or the end of the data, whichever comes first. A
  // stream cut short is noticed only if the decoder needs bits that are not there.
  std::vector<quint8> SubBlockBytes() {
    std::vector<quint8> bytes;
    bytes.reserve(Left());
    for (quint8 size; Byte(size) && size != 0;) {
      const qsizetype count = std::min<qsizetype>(size, Left());
      bytes.insert(bytes.end(), Data.data() + Pos, Data.data() + Pos + count);
      Pos += count;
    }
    return bytes;
  }

 private:
  QByteArrayView Data;
  qsizetype Pos = 0;
};

struct TImage {
  int Width = 0;
  int Height = 0;
  bool Interlaced = false;
  std::array<quint8, 256 * 3> Palette{};  // red, green, blue; zero past the table's real size
};

quint16 Parse(TByteReader& Reader, TImage& Image) {
  std::array<quint8, 6> header;
  if (!Reader.Bytes(header.data(), 6) || header[0] != 'G' || header[1] != 'I' || header[2] != 'F')
    return GifNotDecoded;
  std::array<quint8, 7> screen;
  if (!Reader.Bytes(screen.data(), 7)) return GifNotDecoded;
  if ((screen[4] & 0x80) == 0) return GifNoGlobalTable;
  std::array<quint8, 256 * 3> globalTable{};
  if (!Reader.Bytes(globalTable.data(), 3 << ((screen[4] & 7) + 1))) return GifNotDecoded;

  for (quint8 introducer;;) {
    if (!Reader.Byte(introducer)) return GifNotDecoded;
    if (introducer == 0x2C) break;
    if (introducer != 0x21) return GifNoImage;
    if (!Reader.Skip(1) || !Reader.SkipSubBlocks()) return GifNotDecoded;
  }
  std::array<quint8, 9> descriptor;  // after the separator: left, top, width, height, packed byte
  if (!Reader.Bytes(descriptor.data(), 9)) return GifNotDecoded;
  Image.Width = descriptor[4] | descriptor[5] << 8;
  Image.Height = descriptor[6] | descriptor[7] << 8;
  Image.Interlaced = (descriptor[8] & 0x40) != 0;
  if (descriptor[8] & 0x80) {
    if (!Reader.Bytes(Image.Palette.data(), 3 << ((descriptor[8] & 7) + 1))) return GifNotDecoded;
  } else {
    Image.Palette = globalTable;
  }
  if (Image.Width == 0 || Image.Height == 0 || Image.Width > LargestGifSide || Image.Height > LargestGifSide)
    return GifNotDecoded;
  return GifConverted;
}

// Codes of a varying width, least significant bit first.
class TCodeReader {
 public:
  explicit TCodeReader(const std::vector<quint8>& Bytes) : Bytes(Bytes) {}

  // False when the data has run out.
  bool Next(int Bits, int& Code) {
    while (Count < Bits) {
      if (Pos == Bytes.size()) return false;
      Buffer |= quint32(Bytes[Pos++]) << Count;
      Count += 8;
    }
    Code = int(Buffer & ((1u << Bits) - 1));
    Buffer >>= Bits;
    Count -= Bits;
    return true;
  }

 private:
  const std::vector<quint8>& Bytes;
  size_t Pos = 0;
  quint32 Buffer = 0;
  int Count = 0;
};

// Puts decoded pixels straight into the bitmap's bottom-up pixel area, row by row in the image's row
// order. The area comes unfilled: every row gets its pixels, its padding or, when the data ends before
// it, blanks.
class TRowWriter {
 public:
  TRowWriter(quint8* Pixels, const TImage& Image, quint32 Stride, const std::function<void()>& RowStored)
      : Pixels(Pixels),
        Width(Image.Width),
        Height(Image.Height),
        Stride(Stride),
        Interlaced(Image.Interlaced),
        RowStored(RowStored) {
    StartRow();
  }

  // Each of these says true once the last row is stored; pixels beyond it are dropped.
  bool Put(quint8 Pixel) {
    Line[Column++] = Pixel;
    return Column == Width && FinishRow();
  }
  // Count pixels that lie backwards in memory, the first at Last[-1].
  bool PutReversed(const quint8* Last, int Count) {
    while (Count > 0) {
      const int n = std::min(Count, Width - Column);
      quint8* out = Line + Column;
      for (int i = 0; i < n; ++i) out[i] = Last[-1 - i];
      Last -= n;
      Count -= n;
      Column += n;
      if (Column == Width && FinishRow()) return true;
    }
    return false;
  }
  // After an early end code: the unfinished row and those never reached were not stored.
  void BlankRemainingRows() {
    if (Done) return;
    do std::fill_n(Line, Width, quint8(0));
    while (NextRow());
  }

 private:
  void StartRow() {
    Line = Pixels + size_t(Height - 1 - Row) * Stride;
    std::fill(Line + Width, Line + Stride, quint8(0));
  }
  bool FinishRow() {
    Column = 0;
    if (RowStored) RowStored();
    Done = !NextRow();
    return Done;
  }
  // False once every row number has had its turn.
  bool NextRow() {
    if (Started == Height) return false;
    ++Started;
    if (!Interlaced) {
      ++Row;
    } else {
      static constexpr int Starts[4] = {0, 4, 2, 1};
      static constexpr int Steps[4] = {8, 8, 4, 2};
      Row += Steps[Pass];
      while (Row >= Height && Pass < 3) Row = Starts[++Pass];
    }
    StartRow();
    return true;
  }

  quint8* const Pixels;
  const int Width;
  const int Height;
  const quint32 Stride;
  const bool Interlaced;
  const std::function<void()>& RowStored;
  quint8* Line = nullptr;
  int Column = 0;
  int Row = 0;
  int Pass = 0;
  int Started = 1;
  bool Done = false;
};

// False for data that cannot be decoded: codes run out before the end code or the last row, or a code
// lies beyond the next free one.
bool Decode(TCodeReader& Codes, int MinimumCodeSize, TRowWriter& Rows) {
  const int clear = 1 << MinimumCodeSize;
  const int end = clear + 1;
  std::array<quint16, TableSize> prefix;
  std::array<quint8, TableSize> suffix;
  std::array<quint8, TableSize> stack;
  int codeSize = 0;
  int nextFree = 0;
  int limit = 0;
  int previous = -1;  // none: the next code is the first after a clear
  const auto reset = [&] {
    codeSize = MinimumCodeSize + 1;
    nextFree = end + 1;
    limit = 1 << codeSize;
    previous = -1;
  };
  const auto add = [&](int Prefix, quint8 Suffix) {
    prefix[nextFree] = quint16(Prefix);
    suffix[nextFree] = Suffix;
    if (++nextFree >= limit && codeSize < MaxCodeBits) {
      limit <<= 1;
      ++codeSize;
    }
  };
  // Stacks the string of Code backwards from position Depth and returns the new depth; its first
  // character ends up on top.
  const auto stackString = [&](int Code, int Depth) {
    while (Code > end && Depth < TableSize - 1) {
      stack[Depth++] = suffix[Code];
      Code = prefix[Code];
    }
    stack[Depth++] = quint8(Code);
    return Depth;
  };

  reset();
  for (int code;;) {
    if (!Codes.Next(codeSize, code)) return false;
    if (code == clear) {
      reset();
      continue;
    }
    if (code == end) return true;
    if (previous < 0) {
      if (code >= nextFree) code = 0;
      previous = code;
      if (Rows.Put(quint8(code))) return true;
      continue;
    }
    int depth;
    if (code < nextFree) {
      depth = stackString(code, 0);
      if (nextFree < TableSize) add(previous, stack[depth - 1]);
    } else if (code == nextFree) {
      // The string of the previous code followed by its own first character.
      stack[0] = 0;
      depth = stackString(previous, 1);
      stack[0] = stack[depth - 1];
      add(previous, stack[0]);
    } else {
      return false;
    }
    previous = code;
    if (Rows.PutReversed(stack.data() + depth, depth)) return true;
  }
}

void Put16(quint8* To, quint16 Value) {
  To[0] = quint8(Value);
  To[1] = quint8(Value >> 8);
}
void Put32(quint8* To, quint32 Value) {
  Put16(To, quint16(Value));
  Put16(To + 2, quint16(Value >> 16));
}

void WriteHeaders(quint8* File, const TImage& Image, quint32 FileSize) {
  std::fill_n(File, PixelDataOffset, quint8(0));
  File[0] = 'B';
  File[1] = 'M';
  Put32(File + 2, FileSize);
  Put32(File + 10, PixelDataOffset);
  quint8* info = File + FileHeaderSize;
  Put32(info, InfoHeaderSize);
  Put32(info + 4, quint32(Image.Width));
  Put32(info + 8, quint32(Image.Height));
  Put16(info + 12, 1);    // planes
  Put16(info + 14, 8);    // bits per pixel
  Put32(info + 24, 143);  // pixels per metre, horizontally
  Put32(info + 28, 143);  // and vertically
  quint8* palette = info + InfoHeaderSize;
  for (int i = 0; i < 256; ++i) {
    palette[4 * i] = Image.Palette[3 * i + 2];
    palette[4 * i + 1] = Image.Palette[3 * i + 1];
    palette[4 * i + 2] = Image.Palette[3 * i];
  }
}

}  // namespace

quint16 GifToBmpBytes(QByteArrayView Gif, QByteArray& Bmp, const std::function<void()>& RowStored) {
  TByteReader reader(Gif);
  TImage image;
  if (const quint16 parsed = Parse(reader, image); parsed != GifConverted) return parsed;
  quint8 minimumCodeSize;
  if (!reader.Byte(minimumCodeSize) || minimumCodeSize > LargestMinimumCodeSize) return GifNotDecoded;
  const std::vector<quint8> data = reader.SubBlockBytes();

  const quint32 stride = (quint32(image.Width) + 3) & ~3u;
  const quint32 fileSize = PixelDataOffset + stride * quint32(image.Height);
  // Left unfilled, so data that fails early costs no pass over a large picture's memory.
  QByteArray file(qsizetype(fileSize), Qt::Uninitialized);
  quint8* bytes = reinterpret_cast<quint8*>(file.data());
  TRowWriter rows(bytes + PixelDataOffset, image, stride, RowStored);
  TCodeReader codes(data);
  if (!Decode(codes, minimumCodeSize, rows)) return GifNotDecoded;
  rows.BlankRemainingRows();
  WriteHeaders(bytes, image, fileSize);
  Bmp = std::move(file);
  return GifConverted;
}

quint16 TGif::GifToBmp(QIODevice& Source, const QString& FileName) {
  if (!Source.isSequential()) Source.seek(0);
  Stream = Source.readAll();
  // Local copies: the hook may re-enter and start another conversion or change the hook meanwhile.
  const QByteArray gif = Stream;
  const std::function<void()> processMessages = ProcessMessages;
  QByteArray bmp;
  const quint16 result = GifToBmpBytes(gif, bmp, processMessages);
  if (result != GifConverted) return result;
  if (ReplaceFileBytes(FileName, bmp, TDurability::Unsynced))
    throw std::runtime_error("bitmap file cannot be written");
  return result;
}
