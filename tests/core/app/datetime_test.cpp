#include "app/datetime.h"

#include <gtest/gtest.h>

TEST(DateTime, CountsDaysFromTheEpochOfTheFormat) {
  EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)), 0.0);
  EXPECT_DOUBLE_EQ(QDateTimeToDateTime(QDateTime(QDate(2023, 3, 15), QTime(12, 0), Qt::UTC)), 45000.5);
  EXPECT_EQ(DateTimeToQDateTime(45000.5), QDateTime(QDate(2023, 3, 15), QTime(12, 0), Qt::UTC));
  EXPECT_EQ(YearOf(Never), 1);
}

TEST(DateTime, TextRoundTripsAndLeavesOutMidnight) {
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
