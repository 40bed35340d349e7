#pragma once
// The date-time text of the cache index and the status line: a locale's short date, a blank and its
// long time, with the year widened to four digits. The locale's formats are read once into a field
// list, so a line costs a walk over a few fields instead of a pass through the locale's own formatter
// and parser, which also read a two-digit year a century early.
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <functional>
#include <optional>
#include <vector>

#include "app/datetime.h"

class TDateTimeCodec {
 public:
  using TTextBuffer = QVarLengthArray<char16_t, 64>;

  explicit TDateTimeCodec(const QLocale& Locale);

  // False when a format holds a field this codec does not know; the caller then uses the locale.
  bool Usable() const { return FUsable; }
  // The time is left out when the time of day is exactly midnight to the millisecond.
  QString Format(TDateTime Value) const;
  // Reads four-digit years as they stand and two-digit ones within the hundred years that end 20 years
  // after CurrentYear, asked only for a two-digit year (reading the clock costs more than the rest of
  // the line); the two-digit text of Never that older files hold reads as Never.
  std::optional<TDateTime> Parse(QStringView Text, const std::function<int()>& CurrentYear) const;

 private:
  struct TField {
    char Kind;  // 'd' 'M' 'y' 'h' 'H' 'm' 's' 'a' (AM/PM), or 0 for literal text
    int Width;  // repeat count; for 'a', 0 lower case and 1 upper case
    QString Literal;
  };
  struct TParsed;
  struct TCivil;
  static TCivil CivilOf(qint64 Days);  // Days since 30 December 1899, the day TDateTime counts from
  // The fields of a Qt format text; Usable turns false at a field this codec does not know.
  static std::vector<TField> FieldsOf(const QString& Format, bool& Usable);
  void Append(TTextBuffer& Out, const std::vector<TField>& Fields, const TCivil& Date, int Msecs) const;
  void AppendNumber(TTextBuffer& Out, int Value, int Width) const;
  bool Read(QStringView& Text, const std::vector<TField>& Fields, TParsed& Into) const;
  // Digits of the locale or ASCII ones, at most MaxWidth of them; the count read goes to Digits.
  bool ReadNumber(QStringView& Text, int MaxWidth, int& Value, int& Digits) const;

  std::vector<TField> DateFields;
  std::vector<TField> TimeFields;
  bool TwelveHour = false;
  bool FUsable = true;
  char32_t ZeroDigit = U'0';
  QString MonthNames[2][12];   // short, long
  QString DayNames[2][7];      // short, long; Monday first
  QString DayPartTexts[2][2];  // [pm][upper case]
};
