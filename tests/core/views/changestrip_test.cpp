#include "views/changestrip.h"

#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

// 15 March 2023, 18:00; the strip runs from 16 December 2022 to the end of 15 March 2023.
constexpr TDateTime Evening = 45000.75;
constexpr TDateTime FirstDay = 45000.0 - 89;

}  // namespace

TEST(ChangeStrip, EachChangeIsAMarkAtItsPlaceInTheNinetyDays) {
  TTestHome home;
  const struct {
    TDateTime Changed;
    int X;  // on a strip 900 pixels wide: ten a day
  } cases[] = {
      {FirstDay, 0},           // the first moment of the first day
      {FirstDay + 0.05, 0},    // early that day
      {FirstDay + 0.5, 5},     // its noon
      {FirstDay + 45, 450},    // half way
      {45000.0, 890},          // today at midnight
      {45000.7, 897},          // today, an hour before the clock
      {45000.0 + 0.999, 899},  // later today than the clock says: still today, on the last pixel
  };
  for (const auto& c : cases) {
    const TChangeStrip strip = ChangeStrip({c.Changed}, Evening, 900);
    ASSERT_EQ(strip.Marks.size(), 1u) << c.Changed;
    EXPECT_EQ(strip.Marks[0].X, c.X) << c.Changed;
    EXPECT_EQ(strip.Marks[0].Count, 1);
    EXPECT_EQ(strip.Marks[0].Tip, "Changed " + DateTimeToText(c.Changed));
    EXPECT_TRUE(strip.Note.isEmpty());
  }
}

TEST(ChangeStrip, ChangesOnOnePointAreOneMarkAndThoseOutsideTheDaysNone) {
  TTestHome home;
  const TDateTime a = FirstDay + 10.1, b = FirstDay + 10.12, c = FirstDay + 10.11, d = FirstDay + 60;
  // Out of order as a file may hold them, with one before the first day and one from tomorrow.
  const TChangeStrip strip = ChangeStrip({d, b, FirstDay - 0.001, a, 45001.0, c}, Evening, 90);
  ASSERT_EQ(strip.Marks.size(), 2u);
  EXPECT_EQ(strip.Marks[0].X, 10);
  EXPECT_EQ(strip.Marks[0].Count, 3);
  EXPECT_EQ(strip.Marks[0].First, a);
  EXPECT_EQ(strip.Marks[0].Last, b);
  EXPECT_EQ(strip.Marks[0].Tip, "3 changes, " + DateTimeToText(a) + " to " + DateTimeToText(b));
  EXPECT_EQ(strip.Marks[1].X, 60);
  EXPECT_EQ(strip.FirstDay, FirstDay);
  EXPECT_EQ(strip.LastDay, 45000.0);
  EXPECT_EQ(strip.FirstDayText, DateTimeToText(FirstDay));
  EXPECT_EQ(strip.LastDayText, DateTimeToText(45000.0));
  EXPECT_FALSE(strip.FirstDayText.contains(':')) << "a day, not a time";
}

TEST(ChangeStrip, APageWithNoChangeInTheDaysSaysSo) {
  TTestHome home;
  for (const std::vector<TDateTime>& changes : {std::vector<TDateTime>{}, {FirstDay - 5, FirstDay - 0.5}}) {
    const TChangeStrip strip = ChangeStrip(changes, Evening, 300);
    EXPECT_TRUE(strip.Marks.empty());
    EXPECT_EQ(strip.Note, "No changes in the last 90 days");
  }
  // No room for marks is no want of changes.
  const TChangeStrip narrow = ChangeStrip({Evening - 1}, Evening, 0);
  EXPECT_TRUE(narrow.Marks.empty());
  EXPECT_TRUE(narrow.Note.isEmpty());
}
