/*
 * Checks the conversion between QDateTime, text and a TDateTime, which counts days as a
 * floating-point number whose fraction is the time of day. The last test compares the system clock
 * with Qt's local time in several zones.
 */
#include "app/datetime.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "app/clock.h"

TEST(DateTime, CountsDaysFromTheEpochOfTheFormat) {
  EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)), 0.0);
  // Day 45000 is 15 March 2023, and the half is noon.
  EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime(QDate(2023, 3, 15), QTime(12, 0), Qt::UTC)), 45000.5);
  EXPECT_EQ(DateTimeToQDateTime(45000.5), QDateTime(QDate(2023, 3, 15), QTime(12, 0), Qt::UTC));
  EXPECT_EQ(YearOf(Never), 1);
}

TEST(DateTime, TextRoundTripsAndLeavesOutMidnight) {
  // 61 seconds past noon, so the text has to carry minutes and seconds to come back within half a
  // second.
  const TDateTime noonish = 45000.5 + 61.0 / 86400.0;
  const auto back = TextToDateTime(DateTimeToText(noonish));
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(*back, noonish, 0.5 / 86400.0);
  EXPECT_FALSE(DateTimeToText(noonish).endsWith(" t"));

  const QString midnight = DateTimeToText(45000.0);
  EXPECT_FALSE(midnight.contains(':')) << midnight.toStdString();
  EXPECT_EQ(TextToDateTime(midnight), std::optional<TDateTime>(45000.0));
  EXPECT_FALSE(TextToDateTime("no date").has_value());
}

TEST(DateTime, TheSystemClockGivesTheLocalWallClock) {
  // A zone half an hour off the hour, and one with summer time, whatever the machine's own is.
  const QByteArray oldZone = qgetenv("TZ");
  for (const char* zone : {"Asia/Kolkata", "America/New_York", "UTC"}) {
    qputenv("TZ", zone);
    const std::unique_ptr<TClock> clock = NewSystemClock();
    const TDateTime before = QDateTimeToDateTime(QDateTime::currentDateTime());
    const TDateTime now = clock->Now();
    const TDateTime after = QDateTimeToDateTime(QDateTime::currentDateTime());
    // The margin of 1e-7 days is about 9 milliseconds and absorbs rounding at both ends.
    EXPECT_GE(now, before - 1e-7) << zone;
    EXPECT_LE(now, after + 1e-7) << zone;
  }
  // A null value means TZ was not set at all, which differs from set but empty, so it is removed
  // again.
  if (oldZone.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldZone);
}
