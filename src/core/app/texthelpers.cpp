/*
 * Cuts and pads texts around the ShortStringMax limit and converts bytes to and from Base64. Both
 * coder directions rest on Alphabet: the encoder indexes it directly, while the decoder reads
 * Decode, its inverse, built at compile time. Nothing is kept between calls.
 */
#include "app/texthelpers.h"

#include <array>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<unsigned char, 256> DecodeTable() {
  std::array<unsigned char, 256> table{};
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(Alphabet[i])] = static_cast<unsigned char>(i);
  return table;
}

constexpr auto Decode = DecodeTable();

}  // namespace

QString ShortStr(const QString& S) {
  return S.left(ShortStringMax);
}

QString LeftStr(const QString& S, int N) {
  // QString::left returns the whole text for a negative count, so N is raised to 0 to give an
  // empty one.
  return S.left(N < 0 ? 0 : N);
}

QString RightStr(const QString& S, int N) {
  return N >= S.size() ? S : S.right(N < 0 ? 0 : N);
}

int StrLength(const QString& S) {
  return static_cast<int>(ShortStr(S).size());
}

QString Spaces(int N) {
  return QString(qBound(0, N, ShortStringMax), QLatin1Char(' '));
}

QByteArray Base64Encode(const QByteArray& Text) {
  QByteArray out;
  out.reserve((Text.size() + 2) / 3 * 4);
  for (qsizetype i = 0; i < Text.size(); i += 3) {
    const qsizetype left = Text.size() - i;
    const unsigned b0 = static_cast<unsigned char>(Text[i]);
    const unsigned b1 = left > 1 ? static_cast<unsigned char>(Text[i + 1]) : 0;
    const unsigned b2 = left > 2 ? static_cast<unsigned char>(Text[i + 2]) : 0;
    const unsigned group = (b0 << 16) | (b1 << 8) | b2;
    out += Alphabet[(group >> 18) & 63];
    out += Alphabet[(group >> 12) & 63];
    // A last group of one byte gets two fill characters, one of two bytes gets one: "M" becomes
    // "TQ==".
    out += left > 1 ? Alphabet[(group >> 6) & 63] : '=';
    out += left > 2 ? Alphabet[group & 63] : '=';
  }
  return out;
}

QByteArray Base64Decode(const QByteArray& Text) {
  QByteArray out;
  for (qsizetype i = 0; i + 4 <= Text.size(); i += 4) {
    unsigned group = 0;
    for (qsizetype j = 0; j < 4; ++j) group = (group << 6) | Decode[static_cast<unsigned char>(Text[i + j])];
    for (const int shift : {16, 8, 0}) {
      const char byte = static_cast<char>((group >> shift) & 0xFF);
      // This also removes the padding: "TQ==" decodes to 4D 00 00 and leaves "M".
      if (byte != 0) out += byte;
    }
  }
  return out;
}
