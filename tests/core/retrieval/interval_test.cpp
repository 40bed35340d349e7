/*
 * Checks IsDue, which tells from a last time, a count and a unit (1 to 4 for seconds, minutes,
 * hours and days) whether the interval has passed.
 */
#include "retrieval/interval.h"

#include <gtest/gtest.h>

#include "testsupport.h"

TEST(Interval, DueWhenWholeUnitsReachTheCount) {
  TTestHome home;
  const auto SecondsAgo = [&](double Seconds) { return home.Clock().NowValue - Seconds / 86400; };
  struct TCase {
    double SecondsAgo;
    int Count;
    int Unit;
    bool Due;
  };
  // Exactly 90 minutes is due and 89 is not. Units 0 and 5, a count of 0 and a time in the future
  // are not due.
  const TCase cases[] = {
      {30, 1, 2, false},         {61, 1, 2, true},         {89 * 60, 90, 2, false}, {90 * 60, 90, 2, true},
      {47 * 3600, 48, 3, false}, {48 * 3600, 48, 3, true}, {2 * 86400, 2, 4, true}, {86399, 1, 4, false},
      {10, 10, 1, true},         {9.5, 10, 1, false},      {100, 1, 0, false},      {100, 1, 5, false},
      {-60, 1, 2, false},        {0, 0, 1, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(IsDue(SecondsAgo(c.SecondsAgo), c.Count, c.Unit), c.Due) << c.SecondsAgo << " " << c.Unit;
  EXPECT_TRUE(IsDue(Never, 500, 4));
}
