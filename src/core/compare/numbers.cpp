#include "compare/numbers.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

bool IsGroupBlank(QChar C) {
  return C == ' ' || C == QChar(0x00A0) || C == QChar(0x202F) || C == '\'' || C == QChar(0x2019);
}

// The decimal separator of a language; a point where none is known.
QChar DecimalPoint(const QString& Lang) {
  if (Lang.isEmpty()) return '.';
  const QLocale locale(QString(Lang).replace('_', '-'));
  if (locale.language() == QLocale::C) return '.';
  const QString point = locale.decimalPoint();
  return point.size() == 1 ? point[0] : QChar('.');
}

// Which separator of a written number, if any, stands before its decimals.
qsizetype DecimalAt(const QString& Digits, QChar Point) {
  qsizetype last = -1;
  int kinds = 0, count = 0;
  QChar seen;
  for (qsizetype i = 0; i < Digits.size(); ++i) {
    if (Digits[i].isDigit()) continue;
    if (Digits[i] != seen) ++kinds;
    seen = Digits[i];
    last = i;
    ++count;
  }
  if (last < 0 || IsGroupBlank(Digits[last])) return -1;
  // "1.299,00", "1 299,00": the last of two kinds; "1.234.567": only groups.
  if (kinds > 1) return last;
  if (count > 1) return -1;
  const qsizetype after = Digits.size() - last - 1;
  // "1,299" or "1.299": the page's language says; "0.299" is no thousands.
  if (after == 3 && Digits.left(last) != "0") return Digits[last] == Point ? last : -1;
  return last;
}

TNumber Parse(const QString& Written, qsizetype At, QChar Point) {
  const bool negative = Written.startsWith('-') || Written.startsWith(QChar(0x2212));
  const QString digits = negative ? Written.mid(1) : Written;
  const qsizetype decimal = DecimalAt(digits, Point);
  QString plain;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i == decimal)
      plain += '.';
    else if (digits[i].isDigit())
      plain += digits[i];
  }
  if (negative) plain.prepend('-');
  return {plain.toDouble(), plain, At};
}

}  // namespace

std::vector<TNumber> ReadNumbers(const QString& Text, const QString& Lang) {
  // Thousands in groups of three with one separator throughout, then perhaps decimals; or digits with
  // perhaps decimals. A digit or letter before it makes it part of a word ("E01", "v2").
  static const QRegularExpression number(
      "(?<![\\p{L}\\p{N}.,])[-\u2212]?(?:\\d{1,3}(?<g>[ "
      "\u00a0\u202f'\u2019.,])\\d{3}(?:\\k<g>\\d{3})*(?![\\d])"
      "(?:[.,]\\d+)?|\\d+(?:[.,]\\d+)?)(?!\\d)");
  const QChar point = DecimalPoint(Lang);
  std::vector<TNumber> numbers;
  for (auto it = number.globalMatch(Text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    numbers.push_back(Parse(match.captured(), match.capturedStart(), point));
  }
  return numbers;
}

std::optional<TNumber> ReadLimit(const QString& Text) {
  // The user writes it as the user's language does.
  const std::vector<TNumber> numbers = ReadNumbers(Text.trimmed(), QLocale::system().name());
  if (numbers.size() != 1) return std::nullopt;
  return numbers.front();
}
