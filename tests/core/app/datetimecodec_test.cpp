/*
 * Checks a codec that writes and reads date-times in the formats of one QLocale. Format output is
 * fed back into Parse over a whole year in the usable locales, and is also compared with what
 * QLocale itself writes. Fixed tables then cover two-digit years, midnight, the Never value and
 * text that must be refused. Parse takes the current year as a function, so the tests fix it and
 * do not depend on the day they run.
 */
#include "app/datetimecodec.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

QString Name(const QLocale& Locale) {
  return Locale.name() + " (" + Locale.bcp47Name() + ")";
}

// Built in UTC, so the zone and summer time of the machine cannot shift the value.
TDateTime At(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  return QDateTimeToDateTime(QDateTime(QDate(Year, Month, Day), QTime(Hour, Minute, Second), Qt::UTC));
}

// The locale's own short date with its two-digit year widened, as the codec should write it.
QString WidenedDateFormat(const QLocale& Locale) {
  QString format = Locale.dateFormat(QLocale::ShortFormat);
  // The test for yyyy comes first because yy also matches inside yyyy, and the replacement would
  // then double a year that is already wide.
  if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

// The current year as the codec asks for it.
std::function<int()> Year(int Value) {
  return [Value] { return Value; };
}

QList<QLocale> EveryLocale() {
  return QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
}

}  // namespace

TEST(DateTimeCodec, EveryLocaleReadsBackEveryMonthDayAndHourItWrites) {
  int usable = 0;
  const QList<QLocale> locales = EveryLocale();
  for (const QLocale& locale : locales) {
    const TDateTimeCodec codec(locale);
    if (!codec.Usable()) continue;
    ++usable;
    for (int month = 1; month <= 12; ++month) {
      // 2026 is no leap year, so February ends at 28 here; 29 February is covered by the year 2000
      // in the next test.
      for (int day = 1; day <= QDate(2026, month, 1).daysInMonth(); ++day) {
        // Every hour on the first of the month, one hour a day on the others.
        const int firstHour = day == 1 ? 0 : (day + month) % 24;
        for (int hour = firstHour; hour < (day == 1 ? 24 : firstHour + 1); ++hour) {
          // Minutes and seconds vary with day and hour, so swapped fields would show. For 22
          // December at 10 they are 154 % 60 = 34 and 110 % 60 = 50.
          const TDateTime value = At(2026, month, day, hour, (day * 7) % 60, (hour * 11) % 60);
          const QString text = codec.Format(value);
          const auto back = codec.Parse(text, Year(2026));
          ASSERT_TRUE(back.has_value()) << Name(locale).toStdString() << " " << text.toStdString();
          // A tenth of a second allows for floating-point rounding but not for a lost second.
          ASSERT_NEAR(*back, value, 0.1 / 86400) << Name(locale).toStdString() << " " << text.toStdString();
        }
      }
    }
  }
  // Nearly every locale's formats are made of the fields the codec knows.
  EXPECT_GT(usable, locales.size() * 9 / 10);
}

TEST(DateTimeCodec, WritesWhatTheLocaleWritesWithAFourDigitYear) {
  for (const QLocale& locale : EveryLocale()) {
    const TDateTimeCodec codec(locale);
    if (!codec.Usable()) continue;
    // The values cover an afternoon, the hours 0 and 12, a leap day and the years 1900 and 2100.
    // None is exactly midnight, because Format then leaves out the time and the expected text
    // below would not match.
    for (const TDateTime value :
         {At(2026, 12, 22, 15, 4, 5), At(1999, 1, 9, 0, 0, 7), At(2031, 7, 30, 12, 59, 0),
          At(2000, 2, 29, 23, 0, 1), At(1900, 3, 1, 6, 30, 0), At(2100, 12, 31, 18, 0, 9)}) {
      const QDateTime qt = DateTimeToQDateTime(value);
      QString timeFormat = locale.timeFormat(QLocale::LongFormat);
      // The t stands for the time zone, which the codec does not write. Removing it can leave a
      // space at the edge, hence trimmed() below.
      timeFormat.remove(QLatin1Char('t'));
      const QString expected = locale.toString(qt.date(), WidenedDateFormat(locale)) + ' ' +
                               locale.toString(qt.time(), timeFormat.trimmed());
      EXPECT_EQ(codec.Format(value), expected) << Name(locale).toStdString();
    }
  }
}

TEST(DateTimeCodec, YearsMidnightAndNever) {
  const TDateTimeCodec codec(QLocale(QLocale::English, QLocale::UnitedStates));
  ASSERT_TRUE(codec.Usable());
  EXPECT_EQ(codec.Format(At(2026, 12, 22, 15, 4, 5)), "12/22/2026 3:04:05 PM");
  EXPECT_EQ(codec.Format(At(2026, 12, 22, 0, 0, 0)), "12/22/2026");
  // Never lies one second after midnight on the first day of year 1, so its time is written,
  // unlike that of a plain midnight.
  EXPECT_EQ(codec.Format(Never), "1/1/0001 12:00:01 AM");
  EXPECT_EQ(codec.Parse(codec.Format(Never), Year(2026)), std::optional<TDateTime>(Never));

  // With 2026 as the current year the window is 1947 to 2046, so 46 gives 2046 and 47 gives 1947;
  // a year later 47 gives 2047. The short form of Never is recognised to the second: 12:00:01 on
  // 1/1/01 is Never, 12:00:02 is in 2001.
  const struct {
    const char* Text;
    int CurrentYear;
    std::optional<TDateTime> Expected;
  } cases[] = {
      // Two-digit years of older files fall in the hundred years that end 20 years from now.
      {"12/22/26 3:04:05 PM", 2026, At(2026, 12, 22, 15, 4, 5)},
      {"5/5/46 12:00:00 PM", 2026, At(2046, 5, 5, 12, 0, 0)},
      {"5/5/47 12:00:00 AM", 2026, At(1947, 5, 5, 0, 0, 0)},
      {"5/5/47", 2027, At(2047, 5, 5, 0, 0, 0)},
      {"1/1/01 12:00:01 AM", 2026, Never},
      {"1/1/01 12:00:02 AM", 2026, At(2001, 1, 1, 0, 0, 2)},
      // Four-digit years stand as they are.
      {"3/4/1926 1:00:00 AM", 2026, At(1926, 3, 4, 1, 0, 0)},
      {"12/22/2026", 2026, At(2026, 12, 22, 0, 0, 0)},
      {" 12/22/2026 11:59:59 pm ", 2026, At(2026, 12, 22, 23, 59, 59)},
      // Not a date-time.
      {"2/30/2026", 2026, std::nullopt},
      {"12/22/2026 13:00:00 PM", 2026, std::nullopt},
      {"12/22/2026 3:04:05", 2026, std::nullopt},
      {"12/22/2026 3:04:05 PM x", 2026, std::nullopt},
      {"12-22-2026", 2026, std::nullopt},
      {"", 2026, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto value = codec.Parse(QString::fromLatin1(c.Text), Year(c.CurrentYear));
    // Both sides must agree on whether there is a value before either is dereferenced.
    ASSERT_EQ(value.has_value(), c.Expected.has_value()) << c.Text;
    if (value) {
      EXPECT_NEAR(*value, *c.Expected, 0.1 / 86400) << c.Text;
    }
  }
}

TEST(DateTimeCodec, ReadsTheLocalesOwnDigitsAndNames) {
  const struct {
    QLocale Locale;
    QString DateFormat;
  } cases[] = {
      {QLocale(QLocale::Arabic, QLocale::Egypt), QString()},
      {QLocale(QLocale::Persian, QLocale::Iran), QString()},
      {QLocale(QLocale::Korean, QLocale::SouthKorea), QString()},
  };
  for (const auto& c : cases) {
    const TDateTimeCodec codec(c.Locale);
    if (!codec.Usable()) continue;
    // A two-digit year in the locale's own digits, as older files hold it.
    const QDateTime when(QDate(2026, 12, 22), QTime(15, 4, 5), Qt::UTC);
    QString timeFormat = c.Locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    // The short date is used as the locale has it, not widened, so a year written as 26 has to
    // resolve to 2026 through the same window.
    const QString old = c.Locale.toString(when.date(), c.Locale.dateFormat(QLocale::ShortFormat)) + ' ' +
                        c.Locale.toString(when.time(), timeFormat.trimmed());
    const auto value = codec.Parse(old, Year(2026));
    ASSERT_TRUE(value.has_value()) << Name(c.Locale).toStdString() << " " << old.toStdString();
    EXPECT_NEAR(*value, QDateTimeToDateTime(when), 0.1 / 86400) << old.toStdString();
  }
}
