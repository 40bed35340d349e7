#pragma once
// The record of every change of every page, kept beyond the few copies the cache holds: history.txt in
// the cache folder, one line per change, "<CacheID> <change time> <size> <words>". The time is that of the
// copy stored then, to the millisecond as yyyy-MM-ddTHH:mm:ss.zzz, the size that copy's, and the words
// those that changed from the copy before it, "-" until the history view has counted them. Retrievals only
// ever append; the file is rewritten now and then, when enough of it no longer counts, to leave that out.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "app/datetime.h"

// The changes each page keeps on record: its latest.
inline constexpr int HistoryPerItem = 500;

struct THistoryLine {
  TDateTime Changed = Never;
  qint64 Size = 0;
  std::optional<qint64> Words;  // none until counted
};

QString HistoryFileName();
// The page changed at Changed to a copy of Size bytes.
void AppendHistory(qint32 CacheID, TDateTime Changed, qint64 Size);
// The page's recorded changes, oldest first, at most HistoryPerItem. A line that is cut or damaged is
// skipped, and told once.
std::vector<THistoryLine> ReadHistory(qint32 CacheID);
// Counted words for the page's lines of these change times, as ReadHistory gave them.
void NoteHistoryWords(qint32 CacheID, const std::vector<std::pair<TDateTime, qint64>>& Words);
// The page's changes are forgotten: its item was deleted, or it watches another path now.
void DropHistory(qint32 CacheID);
