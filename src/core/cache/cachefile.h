#pragma once
// One cache file per page item, "<CacheID>.cac" in the cache folder, holding the stored copy byte for
// byte. Copies are loaded lazily and written only when a retrieval found a change.
#include <QString>
#include <optional>

#include "app/datetime.h"

class TmyOutlineItem;

// The program never writes a larger copy; one placed there by other means is refused, not read.
constexpr qint64 LargestCacheFile = 50000;

QString CacheFileName(qint32 CacheID);
QString CacheFileName(const TmyOutlineItem* Item);
// Notes the size and dates of the item's cache file without reading it.
void TestForExistingCache(TmyOutlineItem* Item);
void EnsureCacheLoaded(TmyOutlineItem* Item);
void LoadCacheFile(TmyOutlineItem* Item);
// Replaced, the copy on disk was stored at ReplacedChanged: it is kept as an earlier copy when the
// KeepCopies setting asks for more than one. None when the file holds no earlier copy of this page.
void WriteCacheFile(TmyOutlineItem* Item, std::optional<TDateTime> ReplacedChanged = std::nullopt);
