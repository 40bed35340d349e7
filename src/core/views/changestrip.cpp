#include "views/changestrip.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 MsecsPerDay = 86400000;

}  // namespace

TChangeStrip ChangeStrip(std::vector<TDateTime> Changes, TDateTime Now, int Width) {
  TChangeStrip strip;
  strip.LastDay = std::floor(Now);
  strip.FirstDay = strip.LastDay - (StripDays - 1);
  strip.FirstDayText = DateTimeToText(strip.FirstDay);
  strip.LastDayText = DateTimeToText(strip.LastDay);
  // A change later today than the clock says (the clock was put back) is still today's.
  std::erase_if(Changes,
                [&](TDateTime Changed) { return Changed < strip.FirstDay || Changed >= strip.LastDay + 1; });
  if (Changes.empty()) strip.Note = QStringLiteral("No changes in the last %1 days").arg(StripDays);
  if (Width <= 0) return strip;
  std::sort(Changes.begin(), Changes.end());
  for (const TDateTime changed : Changes) {
    // In whole milliseconds, so a change on a pixel's edge is not put on the pixel before by a rounding.
    const qint64 msecs = std::llround((changed - strip.FirstDay) * MsecsPerDay);
    const int x = static_cast<int>(std::min<qint64>(Width - 1, msecs * Width / (StripDays * MsecsPerDay)));
    if (strip.Marks.empty() || strip.Marks.back().X != x) strip.Marks.push_back({x, 0, changed, changed, {}});
    TStripMark& mark = strip.Marks.back();
    ++mark.Count;
    mark.Last = changed;
  }
  for (TStripMark& mark : strip.Marks)
    mark.Tip = mark.Count == 1 ? "Changed " + DateTimeToText(mark.First)
                               : QStringLiteral("%1 changes, %2 to %3")
                                     .arg(mark.Count)
                                     .arg(DateTimeToText(mark.First), DateTimeToText(mark.Last));
  return strip;
}
