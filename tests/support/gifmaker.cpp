/*
 * Builds GIF files in memory, from plain pixels or from parts a test sets itself. MakeGifOfPixels
 * puts the rows in stored order, LzwCompress turns them into codes that TCodePacker packs into
 * bytes, and MakeGif writes the blocks around them. MakeGif checks none of its parts, so damaged
 * codes or tables pass straight through.
 */
#include "gifmaker.h"

#include <QRandomGenerator>
#include <map>
#include <utility>

void TCodePacker::Add(int Code, int Bits) {
  // Fewer than 8 bits are left over from earlier calls, so a 12-bit code needs at most 19 of the
  // 32. Code must fit in Bits, or its high bits would run into the next code.
  Buffer |= quint32(Code) << Count;
  Count += Bits;
  while (Count >= 8) {
    Packed.append(char(Buffer & 0xFF));
    Buffer >>= 8;
    Count -= 8;
  }
}

QByteArray TCodePacker::Bytes() const {
  QByteArray bytes = Packed;
  if (Count > 0) bytes.append(char(Buffer & 0xFF));
  return bytes;
}

QByteArray LzwCompress(QByteArrayView Pixels, int MinimumCodeSize, bool ClearWhenFull) {
  const int clear = 1 << MinimumCodeSize;
  const int end = clear + 1;
  TCodePacker packer;
  std::map<std::pair<int, quint8>, int> table;
  int codeSize = MinimumCodeSize + 1;
  int nextFree = end + 1;
  packer.Add(clear, codeSize);
  // The decoder adds its entry one code later than this side, so the width grows once the entry that
  // goes with the code just written would reach the limit.
  const auto put = [&](int Code) {
    packer.Add(Code, codeSize);
    // With 8-bit pixels, entry 511 leaves nextFree at 512; the next code still goes out in 9 bits
    // and the one after it in 10.
    if (nextFree >= (1 << codeSize) && codeSize < 12) ++codeSize;
  };
  // Pixels must hold at least one byte, and each value must be below the clear code.
  int string = quint8(Pixels[0]);
  for (qsizetype i = 1; i < Pixels.size(); ++i) {
    const quint8 pixel = quint8(Pixels[i]);
    if (const auto found = table.find({string, pixel}); found != table.end()) {
      string = found->second;
      continue;
    }
    put(string);
    if (nextFree < 4096) {
      table[{string, pixel}] = nextFree++;
    }
    if (nextFree == 4096 && ClearWhenFull) {
      // The clear code goes out at the old width, as the decoder narrows only after reading it.
      packer.Add(clear, codeSize);
      table.clear();
      codeSize = MinimumCodeSize + 1;
      nextFree = end + 1;
    }
    string = pixel;
  }
  put(string);
  packer.Add(end, codeSize);
  return packer.Bytes();
}

QByteArray TestPalette(int Entries) {
  QByteArray table;
  for (int i = 0; i < Entries; ++i) {
    table.append(char(i));
    table.append(char(255 - i));
    table.append(char(i * 7 + 3));
  }
  return table;
}

namespace {

void AppendWord(QByteArray& To, int Value) {
  To.append(char(Value & 0xFF));
  To.append(char(Value >> 8));
}

// Finds the size field n that stands for 2^(n+1) colours of 3 bytes: 768 bytes give 7, 12 bytes
// give 1. A size in between rounds up.
int TableBits(const QByteArray& Table) {
  int bits = 0;
  while ((3 << (bits + 1)) < Table.size()) ++bits;
  return bits;
}

}  // namespace

QByteArray MakeGif(const TGifParts& Parts) {
  QByteArray gif = Parts.Signature;
  AppendWord(gif, Parts.Width);
  AppendWord(gif, Parts.Height);
  gif.append(char(Parts.GlobalTable.isEmpty() ? 0 : 0x80 | TableBits(Parts.GlobalTable)));
  gif.append(2, '\0');
  gif.append(Parts.GlobalTable);
  gif.append(Parts.BeforeImage);
  gif.append(',');
  AppendWord(gif, 0);
  AppendWord(gif, 0);
  AppendWord(gif, Parts.Width);
  AppendWord(gif, Parts.Height);
  gif.append(char((Parts.LocalTable.isEmpty() ? 0 : 0x80 | TableBits(Parts.LocalTable)) |
                  (Parts.Interlaced ? 0x40 : 0)));
  gif.append(Parts.LocalTable);
  gif.append(char(Parts.MinimumCodeSize));
  // A sub-block starts with its length in one byte, hence the 255: 600 bytes become blocks of 255,
  // 255 and 90. The zero byte after the loop ends the data.
  for (qsizetype at = 0; at < Parts.Codes.size(); at += 255) {
    const QByteArray block = Parts.Codes.mid(at, 255);
    gif.append(char(block.size()));
    gif.append(block);
  }
  gif.append('\0');
  gif.append(';');
  return gif;
}

QByteArray MakeGifOfPixels(int Width, int Height, QByteArrayView Pixels, bool Interlaced) {
  QByteArray stored;
  const auto addRows = [&](int First, int Step) {
    for (int row = First; row < Height; row += Step)
      stored.append(Pixels.sliced(qsizetype(row) * Width, Width));
  };
  // For 8 rows the order is 0, 4, 2, 6, 1, 3, 5, 7.
  if (Interlaced) {
    addRows(0, 8);
    addRows(4, 8);
    addRows(2, 4);
    addRows(1, 2);
  } else {
    addRows(0, 1);
  }
  TGifParts parts;
  parts.Width = Width;
  parts.Height = Height;
  parts.Interlaced = Interlaced;
  parts.Codes = LzwCompress(stored, 8);
  return MakeGif(parts);
}

QByteArray TestPixels(int Count, int Colours, quint32 Seed) {
  QRandomGenerator random(Seed);
  QByteArray pixels;
  pixels.reserve(Count);
  while (pixels.size() < Count) {
    // Long runs make strings of a code followed by itself; noise fills the table quickly.
    const int run = random.bounded(2) ? random.bounded(1, 40) : 1;
    const char pixel = char(random.bounded(Colours));
    // The last run is cut so that exactly Count pixels come out.
    pixels.append(QByteArray(std::min<qsizetype>(run, Count - pixels.size()), pixel));
  }
  return pixels;
}
