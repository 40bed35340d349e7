#include "views/pagecharset.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>

namespace {

const QByteArray FallbackCharset = QByteArrayLiteral("WINDOWS-1252");
const QByteArray Utf8Charset = QByteArrayLiteral("UTF-8");
constexpr qsizetype LongestCharsetName = 40;
constexpr char16_t ViewBullet = u'\u2022';

// The C library's converters, from one character set to UTF-16 in little-endian order.
class TDecoder {
 public:
  explicit TDecoder(const QByteArray& Charset) : Cd(iconv_open("UTF-16LE", Charset.constData())) {}
  ~TDecoder() {
    if (Valid()) iconv_close(Cd);
  }
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;

  bool Valid() const { return Cd != reinterpret_cast<iconv_t>(-1); }

  // Appends the characters of Bytes to Out. A byte that starts no character becomes U+FFFD; so does an
  // unfinished character at the end, unless Partial, where it is left out: the text goes on past Bytes.
  void Decode(QByteArrayView Bytes, QString& Out, bool Partial) {
    iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(Bytes.data());
    size_t inLeft = size_t(Bytes.size());
    std::array<char, 4096> buffer;
    while (inLeft > 0) {
      char* out = buffer.data();
      size_t outLeft = buffer.size();
      const size_t converted = iconv(Cd, &in, &inLeft, &out, &outLeft);
      const int error = errno;
      for (const char* c = buffer.data(); c + 1 < out; c += 2)
        Out.append(QChar(char16_t(quint8(c[0]) | quint8(c[1]) << 8)));
      if (converted != size_t(-1) || error == E2BIG) continue;
      if (error == EINVAL && Partial) break;
      Out.append(QChar::ReplacementCharacter);
      ++in;
      --inLeft;
    }
  }

 private:
  iconv_t Cd;
};

bool KeepsAscii(const QByteArray& Charset) {
  TDecoder decoder(Charset);
  if (!decoder.Valid()) return false;
  // What the views look for, and letters and digits; some Japanese sets put other signs in place of the
  // backslash and the tilde, which the views never look for.
  QByteArray ascii = "\t\n\r <>/=\"'!-;:&#%.,?()[]{}";
  for (char c = '0'; c <= '9'; ++c) ascii.append(c);
  for (char c = 'A'; c <= 'Z'; ++c) ascii.append(c).append(char(c - 'A' + 'a'));
  QString decoded;
  decoder.Decode(ascii, decoded, false);
  return decoded == QLatin1String(ascii);
}

bool IsCharsetNameChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '_' || C == '.' || C == ':' ||
         C == '+';
}

// The value of the first "charset=" in a lower-cased text; only plain names count, so nothing but a
// character set name ever reaches the converters.
QByteArray CharsetParameter(QByteArrayView Lower) {
  for (qsizetype at = Lower.indexOf("charset"); at >= 0; at = Lower.indexOf("charset", at + 1)) {
    qsizetype i = at + 7;
    while (i < Lower.size() && Lower[i] == ' ') ++i;
    if (i >= Lower.size() || Lower[i] != '=') continue;
    ++i;
    while (i < Lower.size() && (Lower[i] == ' ' || Lower[i] == '"' || Lower[i] == '\'')) ++i;
    qsizetype end = i;
    while (end < Lower.size() && IsCharsetNameChar(Lower[end])) ++end;
    if (end > i && end - i <= LongestCharsetName) return Lower.sliced(i, end - i).toByteArray();
  }
  return {};
}

QByteArray HeaderCharset(QByteArrayView Header) {
  const QByteArray lower = Header.toByteArray().toLower();
  for (qsizetype line = 0; line < lower.size();) {
    qsizetype end = lower.indexOf('\n', line);
    if (end < 0) end = lower.size();
    const QByteArrayView text = QByteArrayView(lower).sliced(line, end - line);
    if (text.startsWith("content-type:")) return CharsetParameter(text);
    line = end + 1;
  }
  return {};
}

bool IsMetaTag(QByteArrayView Text, qsizetype At) {
  return Text.size() - At >= 5 && qstrnicmp(Text.data() + At + 1, 4, "meta", 4) == 0;
}

QByteArray MetaCharset(QByteArrayView Body) {
  // Only the tags are lowered: a page is megabytes, its meta tags a few bytes.
  for (qsizetype at = Body.indexOf('<'); at >= 0; at = Body.indexOf('<', at + 1)) {
    if (!IsMetaTag(Body, at)) continue;
    qsizetype end = Body.indexOf('>', at);
    if (end < 0) end = Body.size();
    const QByteArray charset = CharsetParameter(Body.sliced(at, end - at).toByteArray().toLower());
    if (!charset.isEmpty()) return charset;
  }
  return {};
}

QByteArray Decodable(const QByteArray& Charset) {
  if (Charset.isEmpty()) return {};
  for (const char* latin : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "us-ascii", "ascii",
                            "cp819", "ibm819", "x-cp1252", "cp1252", "windows-1252"})
    if (Charset == latin) return FallbackCharset;
  return KeepsAscii(Charset) ? Charset : QByteArray();
}

// Decodes View.Text up to End, the view's own bullets as U+2022 whatever the character set.
QString DecodeUpTo(TDecoder& Decoder, const TTextView& View, qsizetype End, bool Partial) {
  QString out;
  out.reserve(End);
  qsizetype start = 0;
  for (const int bullet : View.BulletOffsets) {
    if (bullet >= End) break;
    Decoder.Decode(QByteArrayView(View.Text).sliced(start, bullet - start), out, false);
    out.append(QChar(ViewBullet));
    start = bullet + 1;
  }
  Decoder.Decode(QByteArrayView(View.Text).sliced(start, End - start), out, Partial);
  return out;
}

// The text control's line ends, and the change moved with the characters.
TShownText ForScreen(const QString& Decoded, std::optional<int> ChangeChar) {
  TShownText shown;
  shown.Text.reserve(Decoded.size());
  for (qsizetype i = 0; i < Decoded.size(); ++i) {
    if (ChangeChar == i) shown.ChangePos = int(shown.Text.size());
    const QChar c = Decoded[i];
    if (c == u'\r') {
      const QChar next = i + 1 < Decoded.size() ? Decoded[i + 1] : QChar();
      if (next != u'\r' && next != u'\n') shown.Text.append(u'\n');
    } else {
      shown.Text.append(c == u'\0' ? QChar(QChar::ReplacementCharacter) : c);
    }
  }
  if (ChangeChar && *ChangeChar >= Decoded.size()) shown.ChangePos = int(shown.Text.size());
  return shown;
}

}  // namespace

QByteArray PageCharset(QByteArrayView Data, const THeaderEnd& Header) {
  const qsizetype headerLen = std::clamp<qsizetype>(Header.HeaderLen, 0, Data.size());
  QByteArray charset = Decodable(HeaderCharset(Data.first(headerLen)));
  if (charset.isEmpty()) charset = Decodable(MetaCharset(Data.sliced(headerLen)));
  if (!charset.isEmpty()) return charset;
  // A stored response is never cut short, so an unfinished character at its end is an error too.
  return Data.isValidUtf8() ? Utf8Charset : FallbackCharset;
}

TShownText DecodeTextView(const TTextView& View, QByteArrayView Charset) {
  TDecoder decoder(Charset.toByteArray());
  if (!decoder.Valid()) throw std::runtime_error("the character set cannot be decoded");
  const QString decoded = DecodeUpTo(decoder, View, View.Text.size(), false);
  std::optional<int> changeChar;
  if (View.MemoChangePos) {
    const qsizetype end = std::clamp<qsizetype>(*View.MemoChangePos, 0, View.Text.size());
    changeChar = int(DecodeUpTo(decoder, View, end, true).size());
  }
  return ForScreen(decoded, changeChar);
}
