/*
 * Lists a page's copies for its history: the current one first, then the kept copies and the
 * recorded changes whose copy is gone, newest first. Each entry then takes its word count and
 * exact recorded time from the nearest history line, if one lies within a second.
 */
#include "cache/historycopies.h"

#include <algorithm>
#include <cmath>

#include "cache/keptcopies.h"

namespace {

// A time the index read back after a restart is exact to its text only, the second.
constexpr TDateTime SameChange = 1.0 / 86400;

// For 12:00:00.000, lines at .200 and .900 both match and .200 wins; on a tie the earlier line in
// the list stays. Null when none is near enough.
const THistoryLine* LineOf(const std::vector<THistoryLine>& Lines, TDateTime Changed) {
  const THistoryLine* nearest = nullptr;
  for (const THistoryLine& line : Lines)
    if (std::abs(line.Changed - Changed) < SameChange &&
        (!nearest || std::abs(line.Changed - Changed) < std::abs(nearest->Changed - Changed)))
      nearest = &line;
  return nearest;
}

bool Listed(const std::vector<THistoryCopy>& Copies, TDateTime Changed) {
  return std::any_of(Copies.begin(), Copies.end(),
                     [&](const THistoryCopy& Copy) { return std::abs(Copy.Changed - Changed) < SameChange; });
}

}  // namespace

std::vector<THistoryCopy> HistoryCopies(qint32 CacheID, const std::vector<THistoryLine>& Lines,
                                        TDateTime CurrentChanged, qint64 CurrentSize) {
  std::vector<THistoryCopy> copies{{CurrentChanged, CurrentSize, {}, true, {}, {}, {}}};
  const std::vector<TKeptCopy> kept = KeptCopies(CacheID);
  for (const TKeptCopy& copy : kept)
    copies.push_back({copy.Changed, copy.Size, copy.FileName, false, KeptCopyProblem(copy), {}, {}});
  // Only lines later than the first kept copy count as missing, so without kept copies none do.
  // Listed also sees entries added by this loop.
  if (!kept.empty())
    for (const THistoryLine& line : Lines)
      if (line.Changed > kept.front().Changed && !Listed(copies, line.Changed))
        copies.push_back({line.Changed, line.Size, {}, false, QStringLiteral("it is missing"), {}, {}});
  std::sort(copies.begin() + 1, copies.end(),
            [](const THistoryCopy& A, const THistoryCopy& B) { return A.Changed > B.Changed; });
  for (THistoryCopy& copy : copies)
    if (const THistoryLine* line = LineOf(Lines, copy.Changed)) {
      copy.Words = line->Words;
      copy.Recorded = line->Changed;
    }
  return copies;
}
