#include "retrieval/interval.h"

#include <algorithm>
#include <cmath>

#include "app/clock.h"

namespace {

double UnitInDays(int Unit) {
  switch (Unit) {
    case 1:
      return 1.0 / 86400;
    case 2:
      return 1.0 / 1440;
    case 3:
      return 1.0 / 24;
    case 4:
      return 1.0;
    default:
      return 0;
  }
}

}  // namespace

bool IsDue(TDateTime LastRetrieved, int Count, int Unit) {
  const double elapsed = Clock().Now() - LastRetrieved;
  const double unit = UnitInDays(Unit);
  if (!(elapsed > 0) || unit == 0) return false;
  // Date-times near today carry about a microsecond of rounding; a millisecond of slack keeps whole
  // units whole.
  return std::floor((elapsed + 1.0 / 86400000) / unit) >= Count;
}

std::optional<TDateTime> DueTime(TDateTime LastRetrieved, int Count, int Unit) {
  const double unit = UnitInDays(Unit);
  if (unit == 0) return std::nullopt;
  // IsDue asks for time to have passed at all, and allows the same millisecond of slack.
  return LastRetrieved + std::max(Count * unit - 1.0 / 86400000, 1.0 / 86400000);
}

std::optional<TDateTime> OverdueTime(TDateTime LastRetrieved, int Count, int Unit) {
  const double unit = UnitInDays(Unit);
  if (unit == 0 || Count <= 0) return std::nullopt;
  return LastRetrieved + 3 * Count * unit;
}

QString IntervalText(int Count, int Unit) {
  static const char* const Units[] = {"second", "minute", "hour", "day"};
  const QString unit = Unit >= 1 && Unit <= 4 ? QLatin1String(Units[Unit - 1]) : QStringLiteral("unit");
  return QString::number(Count) + QLatin1Char(' ') + unit + (Count == 1 ? QString() : QStringLiteral("s"));
}
