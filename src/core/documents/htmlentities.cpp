/*
 * Translates between plain text and HTML character references. Decoding walks the text once, hands
 * each short "&...;" stretch to a lookup that tries the numeric form or a small table of names,
 * and copies whatever the lookup refuses. Encoding replaces five markup characters one by one and
 * needs no lookup. Both directions build a new string and keep no state between calls.
 */
#include "documents/htmlentities.h"

#include <optional>

namespace {

// The longest reference looked for: "&#x10FFFF;" and "&#1114111;".
constexpr qsizetype LongestReference = 10;

struct TNamed {
  const char* Name;
  char16_t Character;
};

constexpr TNamed Named[] = {{"amp", u'&'},  {"lt", u'<'},    {"gt", u'>'},
                            {"quot", u'"'}, {"apos", u'\''}, {"nbsp", u'\u00A0'}};

bool IsDigit(QChar C, bool Hex) {
  const char16_t c = C.unicode();
  return (c >= u'0' && c <= u'9') || (Hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
}

std::optional<char32_t> NumericReference(QStringView Body) {
  const bool hex = Body.startsWith(u'x') || Body.startsWith(u'X');
  const QStringView digits = hex ? Body.mid(1) : Body;
  if (digits.isEmpty()) return std::nullopt;
  // Checked by hand because toUInt alone would also accept a sign or surrounding blanks. The
  // length limit in DecodeEntities leaves at most 8 digits, so the conversion below cannot
  // overflow.
  for (const QChar c : digits)
    if (!IsDigit(c, hex)) return std::nullopt;
  const uint value = digits.toUInt(nullptr, hex ? 16 : 10);
  // No NUL, nothing past Unicode, no lone surrogate half.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

// The text of the reference whose body (between "&" and ";") is Body, if it is one.
std::optional<QString> Reference(QStringView Body) {
  if (Body.startsWith(u'#')) {
    const std::optional<char32_t> code = NumericReference(Body.mid(1));
    if (!code) return std::nullopt;
    const char32_t one[] = {*code};
    // A character above U+FFFF becomes two UTF-16 units here, which is why the result is a string
    // and not a QChar.
    return QString::fromUcs4(one, 1);
  }
  // Names match by exact case, so "&AMP;" is not a reference.
  for (const TNamed& named : Named)
    if (Body == QLatin1String(named.Name)) return QString(QChar(named.Character));
  return std::nullopt;
}

}  // namespace

QString DecodeEntities(const QString& Text) {
  if (!Text.contains(u'&')) return Text;
  QString decoded;
  decoded.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size();) {
    if (Text[i] == u'&') {
      const qsizetype end = Text.indexOf(u';', i + 1);
      // Without a ";" end is -1, and for "&;" it equals i + 1; both fail the first test and the
      // "&" stays as text.
      if (end > i + 1 && end - i <= LongestReference) {
        if (const std::optional<QString> character =
                Reference(QStringView(Text).sliced(i + 1, end - i - 1))) {
          decoded += *character;
          // Decoded output is not scanned again: "&amp;lt;" gives "&lt;", not "<".
          i = end + 1;
          continue;
        }
      }
    }
    // After a refused "&" the scan goes on with the very next character, so "&&amp;" still decodes
    // to "&&".
    decoded += Text[i++];
  }
  return decoded;
}

QString EncodeEntities(const QString& Text) {
  QString encoded;
  encoded.reserve(Text.size());
  for (const QChar c : Text) {
    switch (c.unicode()) {
      case u'&':
        encoded += QLatin1String("&amp;");
        break;
      case u'<':
        encoded += QLatin1String("&lt;");
        break;
      case u'>':
        encoded += QLatin1String("&gt;");
        break;
      case u'"':
        encoded += QLatin1String("&quot;");
        break;
      case u'\'':
        encoded += QLatin1String("&#39;");
        break;
      default:
        encoded += c;
    }
  }
  return encoded;
}
