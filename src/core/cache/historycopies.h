#pragma once
// The copies of one page as its history lists them, newest first: the current copy, then every kept
// copy, and where history.txt records a change since the oldest kept copy whose copy is not there (removed
// behind the program's back), that change, named as missing.
#include <QString>
#include <optional>
#include <vector>

#include "app/datetime.h"
#include "cache/history.h"

struct THistoryCopy {
  TDateTime Changed = Never;
  qint64 Size = 0;
  QString FileName;  // of a kept copy; empty for the current copy and for one that is gone
  bool Current = false;
  QString Problem;  // why the copy cannot be read whole ("it is missing"); empty when nothing says so yet
  std::optional<qint64> Words;        // changed from the copy before it, as history.txt records them
  std::optional<TDateTime> Recorded;  // the change time of its line in history.txt, where its words go
};

// Lines are the page's history as ReadHistory gives it.
std::vector<THistoryCopy> HistoryCopies(qint32 CacheID, const std::vector<THistoryLine>& Lines,
                                        TDateTime CurrentChanged, qint64 CurrentSize);
