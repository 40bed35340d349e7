#pragma once
// One cache file per page item, "<CacheID>.cac" in the cache folder, holding the stored copy byte for
// byte. Copies are loaded lazily and written only when a retrieval found a change.
#include <QString>

class TmyOutlineItem;

QString CacheFileName(const TmyOutlineItem* Item);
// Notes the size and dates of the item's cache file without reading it.
void TestForExistingCache(TmyOutlineItem* Item);
void EnsureCacheLoaded(TmyOutlineItem* Item);
// The HTTP status of the item's stored copy; a copy noted on disk and not loaded has its status line read
// the first time it is asked for, so noting a whole outline opens no file.
qint16 StoredStatusOf(const TmyOutlineItem* Item);
void LoadCacheFile(TmyOutlineItem* Item);
void WriteCacheFile(TmyOutlineItem* Item);
