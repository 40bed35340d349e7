#include "documents/cacheids.h"

#include <QSet>

#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "outline/outlinetree.h"

namespace {

// Ids from a file are trusted only while the counter can go on from them: a file that raised it to the
// 32-bit limit would make the next new id overflow.
constexpr qint32 LargestStoredCacheID = 999999999;

// Taken is every id an item of the outline holds already: a stored id that another item holds (a fresh
// id drawn earlier in this read, or an item from before it) would make two items share one cache file.
void AdoptStoredCacheID(TmyOutlineItem& Item, qint32 StoredID, const QSet<qint32>& Taken) {
  if (StoredID > 0 && StoredID <= LargestStoredCacheID && !Taken.contains(StoredID)) {
    const QString indexedPath = Cache->GetCacheIndexPath(StoredID);
    if (indexedPath.isEmpty() || indexedPath == Item.Path) {
      // The fresh id is the one drawn last, so it can go back to the counter.
      Cache->ReturnCacheID(Item.CacheID);
      Item.CacheID = StoredID;
      TestForExistingCache(&Item);
    }
  }
  Cache->RaiseLastID(Item.CacheID);
}

}  // namespace

void AssignCacheIDs(TOutlineTree& Outline, int FirstLine, bool KeepStoredIDs) {
  QSet<qint32> taken;
  for (int line = 1; line < FirstLine; ++line)
    if (const TmyOutlineItem* item = Outline.Data(line); item && item->CacheID != 0)
      taken.insert(item->CacheID);
  for (int line = FirstLine; line <= Outline.ItemCount(); ++line) {
    TmyOutlineItem& item = *Outline.Data(line);
    const qint32 stored = item.CacheID;
    DrawCacheID(&item);
    if (KeepStoredIDs && !item.IsFolder) AdoptStoredCacheID(item, stored, taken);
    if (item.CacheID != 0) taken.insert(item.CacheID);
  }
}
