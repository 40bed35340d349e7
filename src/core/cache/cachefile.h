#pragma once
// One cache file per page item, "<CacheID>.cac" in the cache folder, holding the stored copy byte for
// byte. Copies are loaded lazily and written only when a retrieval found a change.
#include <QString>
#include <optional>

#include "app/datetime.h"

class TmyOutlineItem;

// The program never writes a copy larger than the largest page it takes; one placed there by other
// means is refused, not read.
qint64 LargestCacheFile();

QString CacheFileName(qint32 CacheID);
QString CacheFileName(const TmyOutlineItem* Item);
// Notes the size and dates of the item's cache file without reading it.
void TestForExistingCache(TmyOutlineItem* Item);
void EnsureCacheLoaded(TmyOutlineItem* Item);
// The HTTP status of the item's stored copy; a copy noted on disk and not loaded has its status line read
// the first time it is asked for, so noting a whole outline opens no file.
qint16 StoredStatusOf(const TmyOutlineItem* Item);
void LoadCacheFile(TmyOutlineItem* Item);
// Replaced, the copy on disk was stored at ReplacedChanged: it is kept as an earlier copy when the
// KeepCopies setting asks for more than one. None when the file holds no earlier copy of this page.
// The item's line is noted in the journal before the file is renamed into place and set once it is
// there. When the file cannot be written, returns why (the system's words), and the old file, the old
// line and the earlier copies stay as they were.
std::optional<QString> WriteCacheFile(TmyOutlineItem* Item,
                                      std::optional<TDateTime> ReplacedChanged = std::nullopt);
// A retrieval has ended with the item's copy in place: the cache file takes the time of the retrieval,
// which the next start reads back as the item's last retrieval, and a missing or damaged index line is
// made again.
// Without Stamp only the line is made.
void NoteRetrievalInCache(TmyOutlineItem* Item, bool Stamp = true);
