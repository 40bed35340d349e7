/*
 * Writes and reads date-times by walking two field lists, one for the date and one for the time,
 * which the constructor builds from the locale's formats together with its names and digits.
 * Format rounds the value to a day and milliseconds, has CivilOf turn the day into a calendar
 * date, and lets Append write each field. Parse goes the other way: Read takes each field off the
 * front of the text into a TParsed, and the range checks come only after that. Both directions
 * share the same lists, so a change to how a field is written needs its match in Read.
 */
#include "app/datetimecodec.h"

#include <cmath>

// The defaults count when a format lacks a field: a missing minute or second reads as 0, while a
// missing month or day leaves 0, which Parse refuses as an invalid date.
struct TDateTimeCodec::TParsed {
  int Year = 0;
  int YearDigits = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int DayPart = -1;  // -1 none, 0 AM, 1 PM
};

namespace {

const QDate Epoch(1899, 12, 30);
constexpr int MsecsPerDay = 86400000;

// The long time format may end in a time-zone name, which would not read back under another zone.
QString TimeFormatOf(const QLocale& Locale) {
  QString format = Locale.timeFormat(QLocale::LongFormat);
  format.remove(QLatin1Char('t'));
  return format.trimmed();
}

// Append and Read index the name tables with Width - 3, so a width above 4 would run past their
// two rows.
int MaxRepeat(char Kind) {
  switch (Kind) {
    case 'd':
    case 'M':
      return 4;
    default:
      return 2;
  }
}

// Matches the longest of Names at the start of Text, ignoring case; -1 when none matches.
int ReadName(QStringView& Text, const QString* Names, int Count) {
  int best = -1;
  qsizetype bestLength = 0;
  for (int i = 0; i < Count; ++i) {
    const qsizetype length = Names[i].size();
    if (length > bestLength && Text.startsWith(Names[i], Qt::CaseInsensitive)) {
      best = i;
      bestLength = length;
    }
  }
  Text = Text.mid(bestLength);
  return best;
}

}  // namespace

// Cuts the format into fields from left to right. Usable is only ever turned false here, so one
// flag can serve both formats and keeps a failure found in either.
std::vector<TDateTimeCodec::TField> TDateTimeCodec::FieldsOf(const QString& Format, bool& Usable) {
  std::vector<TField> fields;
  // Neighbouring literal characters are gathered in one field, so Read compares them in a single
  // step.
  const auto literal = [&](QStringView Text) {
    if (fields.empty() || fields.back().Kind != 0) fields.push_back({0, 0, QString()});
    fields.back().Literal += Text;
  };
  for (qsizetype i = 0; i < Format.size();) {
    const QChar c = Format[i];
    if (c == QLatin1Char('\'')) {
      // Quoted text stands as it is; two quotes are one quote, inside or outside.
      const qsizetype end = Format.indexOf(QLatin1Char('\''), i + 1);
      if (end == i + 1) {
        literal(u"'");
      } else {
        // A quote that is never closed runs to the end of the format.
        literal(QStringView(Format).mid(i + 1, (end < 0 ? Format.size() : end) - i - 1));
      }
      i = end < 0 ? Format.size() : end + 1;
      continue;
    }
    qsizetype repeat = 1;
    while (i + repeat < Format.size() && Format[i + repeat] == c) ++repeat;
    // Characters outside ASCII become kind 0 and so fall to the default case as literal text.
    const char kind = c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\0';
    switch (kind) {
      case 'd':
      case 'M':
      case 'h':
      case 'H':
      case 'm':
      case 's':
        // Letters beyond the limit are not lost: i moves on by the shortened repeat, so "ddddd"
        // gives a field of width 4 and then one of width 1.
        repeat = std::min<qsizetype>(repeat, MaxRepeat(kind));
        fields.push_back({kind, static_cast<int>(repeat), QString()});
        break;
      case 'y':
        if (repeat < 2) {
          literal(u"y");
          break;
        }
        // Three letters count as two, and the third is met again in the next round as a literal
        // "y".
        repeat = repeat >= 4 ? 4 : 2;
        fields.push_back({kind, static_cast<int>(repeat), QString()});
        break;
      case 'a':
      case 'A': {
        // AM/PM is written as one letter or as a pair such as "AP"; the pair must be consumed
        // whole, or its "P" would become literal text. The case of the first letter sets the case
        // written.
        const bool withP = i + 1 < Format.size() && Format[i + 1].toLower() == QLatin1Char('p');
        repeat = withP ? 2 : 1;
        fields.push_back({'a', kind == 'A' ? 1 : 0, QString()});
        break;
      }
      case 'z':
      case 'g':
      case 'x':
        Usable = false;
        [[fallthrough]];
      default:
        repeat = 1;
        literal(QStringView(Format).mid(i, 1));
        break;
    }
    i += repeat;
  }
  return fields;
}

// The locale is used only here; afterwards the codec works from its own copies, so a later change
// of locale does not reach it.
TDateTimeCodec::TDateTimeCodec(const QLocale& Locale) {
  DateFields = FieldsOf(Locale.dateFormat(QLocale::ShortFormat), FUsable);
  TimeFields = FieldsOf(TimeFormatOf(Locale), FUsable);
  // Widening affects writing only, as Read takes up to four digits whatever the width. That is how
  // the two-digit years of older files still read.
  for (TField& field : DateFields)
    if (field.Kind == 'y') field.Width = 4;
  // An 'h' field means a twelve-hour clock only if AM/PM stands somewhere in the format, even
  // after it, so this must be settled before anything is written.
  for (const TField& field : TimeFields) TwelveHour = TwelveHour || field.Kind == 'a';
  const QList<uint> zero = Locale.zeroDigit().toUcs4();
  // A zero digit that is not a single code point leaves the ASCII default in place.
  if (zero.size() == 1) ZeroDigit = zero.first();
  for (int month = 0; month < 12; ++month) {
    MonthNames[0][month] = Locale.monthName(month + 1, QLocale::ShortFormat);
    MonthNames[1][month] = Locale.monthName(month + 1, QLocale::LongFormat);
  }
  for (int day = 0; day < 7; ++day) {
    DayNames[0][day] = Locale.dayName(day + 1, QLocale::ShortFormat);
    DayNames[1][day] = Locale.dayName(day + 1, QLocale::LongFormat);
  }
  DayPartTexts[0][0] = Locale.amText().toLower();
  DayPartTexts[0][1] = Locale.amText().toUpper();
  DayPartTexts[1][0] = Locale.pmText().toLower();
  DayPartTexts[1][1] = Locale.pmText().toUpper();
}

// Collects the digits from the lowest up and then writes them in reverse. Width is a minimum: 7 at
// width 2 gives "07", while 2024 at width 1 keeps its four digits. Value must not be negative, as
// the remainders would be too.
void TDateTimeCodec::AppendNumber(TTextBuffer& Out, int Value, int Width) const {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>(Value % 10);
    Value /= 10;
  } while (Value > 0);
  while (count < Width) digits[count++] = 0;
  while (count > 0) {
    const char32_t digit = ZeroDigit + static_cast<char32_t>(digits[--count]);
    // Some scripts have their digits above U+FFFF, where each takes a surrogate pair.
    if (digit < 0x10000) {
      Out.append(static_cast<char16_t>(digit));
    } else {
      Out.append(QChar::highSurrogate(digit));
      Out.append(QChar::lowSurrogate(digit));
    }
  }
}

namespace {

void AppendText(TDateTimeCodec::TTextBuffer& Out, const QString& Text) {
  Out.append(reinterpret_cast<const char16_t*>(Text.constData()), Text.size());
}

}  // namespace

struct TDateTimeCodec::TCivil {
  int Year, Month, Day;
  int WeekDay;  // 1 Monday .. 7 Sunday
};

// The proleptic Gregorian date of a day count, by the usual arithmetic over 400-year eras counted from a
// 1 March; QDate's own conversion cost a third of formatting a line.
TDateTimeCodec::TCivil TDateTimeCodec::CivilOf(qint64 Days) {
  const qint64 sinceUnixEpoch = Days - 25569;  // 1970-01-01, a Thursday
  const qint64 z = sinceUnixEpoch + 719468;    // days since 0000-03-01
  // Division truncates towards zero, so negative days are shifted first to round down; dayOfEra
  // thus stays within 0 to 146096.
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 dayOfEra = z - era * 146097;
  const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // January and February belong to the March-based year before, hence the added 1. In the weekday,
  // the 10 keeps the sum positive for days before 1970 and makes day 0 a Thursday.
  return {static_cast<int>(yearOfEra + era * 400 + (month <= 2)), month,
          static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1),
          static_cast<int>(((sinceUnixEpoch % 7) + 10) % 7) + 1};
}

// Msecs must lie within one day, 0 to 86399999, for the hour and the AM/PM index to be right.
void TDateTimeCodec::Append(TTextBuffer& Out, const std::vector<TField>& Fields, const TCivil& Date,
                            int Msecs) const {
  const int hour = Msecs / 3600000;
  const int year = Date.Year, month = Date.Month, day = Date.Day;
  for (const TField& field : Fields) {
    switch (field.Kind) {
      case 0:
        AppendText(Out, field.Literal);
        break;
      case 'd':
        if (field.Width <= 2)
          AppendNumber(Out, day, field.Width);
        else
          AppendText(Out, DayNames[field.Width - 3][Date.WeekDay - 1]);
        break;
      case 'M':
        if (field.Width <= 2)
          AppendNumber(Out, month, field.Width);
        else
          AppendText(Out, MonthNames[field.Width - 3][month - 1]);
        break;
      case 'y':
        AppendNumber(Out, field.Width == 4 ? year : year % 100, field.Width);
        break;
      case 'h':
        // Hours 0 and 12 are both written as 12 on a twelve-hour clock, and 13 as 1.
        AppendNumber(Out, TwelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour, field.Width);
        break;
      case 'H':
        AppendNumber(Out, hour, field.Width);
        break;
      case 'm':
        AppendNumber(Out, Msecs / 60000 % 60, field.Width);
        break;
      case 's':
        AppendNumber(Out, Msecs / 1000 % 60, field.Width);
        break;
      case 'a':
        AppendText(Out, DayPartTexts[hour >= 12][field.Width]);
        break;
    }
  }
}

QString TDateTimeCodec::Format(TDateTime Value) const {
  // Rounding down rather than towards zero keeps the time of day positive before 1899: -1.25 is
  // day -2 at 18:00.
  const double days = std::floor(Value);
  qint64 msecs = std::llround((Value - days) * MsecsPerDay);
  qint64 day = static_cast<qint64>(days);
  // Rounding can reach a full day: a time 0.4 milliseconds before midnight gives 86400000, which
  // becomes the next day at 0 and is written without a time.
  if (msecs >= MsecsPerDay) {
    msecs -= MsecsPerDay;
    ++day;
  }
  const TCivil date = CivilOf(day);
  // Built on the stack and copied once: the index formats two date-times per line it updates.
  TTextBuffer text;
  Append(text, DateFields, date, static_cast<int>(msecs));
  if (msecs != 0) {
    text.append(u' ');
    Append(text, TimeFields, date, static_cast<int>(msecs));
  }
  return QString(reinterpret_cast<const QChar*>(text.constData()), text.size());
}

// MaxWidth counts digits, not UTF-16 units, so a surrogate pair uses up one. With no separator,
// "20240305" at width 4 gives 2024 and leaves "0305" for the next field.
bool TDateTimeCodec::ReadNumber(QStringView& Text, int MaxWidth, int& Value, int& Digits) const {
  Value = 0;
  Digits = 0;
  qsizetype at = 0;
  while (Digits < MaxWidth && at < Text.size()) {
    char32_t c = Text[at].unicode();
    qsizetype length = 1;
    if (QChar::isHighSurrogate(c) && at + 1 < Text.size()) {
      c = QChar::surrogateToUcs4(Text[at], Text[at + 1]);
      length = 2;
    }
    int digit = -1;
    if (c >= U'0' && c <= U'9')
      digit = static_cast<int>(c - U'0');
    else if (c >= ZeroDigit && c <= ZeroDigit + 9)
      digit = static_cast<int>(c - ZeroDigit);
    if (digit < 0) break;
    Value = Value * 10 + digit;
    ++Digits;
    at += length;
  }
  Text = Text.mid(at);
  return Digits > 0;
}

// Text moves forward as fields match. After a failure both Text and Into may be half done, so the
// caller must drop them.
bool TDateTimeCodec::Read(QStringView& Text, const std::vector<TField>& Fields, TParsed& Into) const {
  int digits = 0;
  for (const TField& field : Fields) {
    switch (field.Kind) {
      case 0:
        if (!Text.startsWith(field.Literal, Qt::CaseInsensitive)) return false;
        Text = Text.mid(field.Literal.size());
        break;
      case 'd':
        if (field.Width <= 2) {
          if (!ReadNumber(Text, 2, Into.Day, digits)) return false;
        } else if (ReadName(Text, DayNames[field.Width - 3], 7) < 0) {
          return false;
        }
        break;
      case 'M':
        if (field.Width <= 2) {
          if (!ReadNumber(Text, 2, Into.Month, digits)) return false;
        } else {
          Into.Month = ReadName(Text, MonthNames[field.Width - 3], 12) + 1;
          if (Into.Month == 0) return false;
        }
        break;
      case 'y':
        if (!ReadNumber(Text, 4, Into.Year, Into.YearDigits)) return false;
        break;
      case 'h':
      case 'H':
        if (!ReadNumber(Text, 2, Into.Hour, digits)) return false;
        break;
      case 'm':
        if (!ReadNumber(Text, 2, Into.Minute, digits)) return false;
        break;
      case 's':
        if (!ReadNumber(Text, 2, Into.Second, digits)) return false;
        break;
      case 'a': {
        // The lower-case texts suffice because ReadName ignores case, and their order makes the
        // result 0 for AM and 1 for PM.
        const QString names[] = {DayPartTexts[0][0], DayPartTexts[1][0]};
        Into.DayPart = ReadName(Text, names, 2);
        if (Into.DayPart < 0) return false;
        break;
      }
    }
  }
  return true;
}

std::optional<TDateTime> TDateTimeCodec::Parse(QStringView Text,
                                               const std::function<int()>& CurrentYear) const {
  if (!FUsable) return std::nullopt;
  Text = Text.trimmed();
  TParsed parsed;
  if (!Read(Text, DateFields, parsed)) return std::nullopt;
  // Whatever the date fields left over must be a blank and a complete time; nothing left means
  // midnight.
  const bool withTime = !Text.isEmpty();
  if (withTime) {
    if (!Text.startsWith(QLatin1Char(' '))) return std::nullopt;
    Text = Text.mid(1).trimmed();
    if (!Read(Text, TimeFields, parsed) || !Text.trimmed().isEmpty()) return std::nullopt;
  }
  int hour = parsed.Hour;
  if (parsed.DayPart >= 0) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    hour = hour % 12 + 12 * parsed.DayPart;
  }
  // Two digits can read as high as 99. No lower bound is needed, since ReadNumber yields no
  // negative value.
  if (hour > 23 || parsed.Minute > 59 || parsed.Second > 59) return std::nullopt;
  const int msecs = ((hour * 60 + parsed.Minute) * 60 + parsed.Second) * 1000;
  int year = parsed.Year;
  if (parsed.YearDigits <= 2) {
    // Older files wrote Never with a two-digit year; read in the window it would be a date in 2001.
    if (year == 1 && parsed.Month == 1 && parsed.Day == 1 && msecs == 1000) return Never;
    // With 2024 as the current year, last is 2044: 44 becomes 2044, while 45 first becomes 2045
    // and then drops to 1945.
    const int last = CurrentYear() + 20;
    year += last - last % 100;
    if (year > last) year -= 100;
  }
  const QDate date(year, parsed.Month, parsed.Day);
  // This also catches days the month lacks, such as 30 February.
  if (!date.isValid()) return std::nullopt;
  return static_cast<double>(Epoch.daysTo(date)) + msecs / static_cast<double>(MsecsPerDay);
}
