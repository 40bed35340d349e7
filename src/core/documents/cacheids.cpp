#include "documents/cacheids.h"

#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "outline/outlinetree.h"

namespace {

// Ids from a file are trusted only while the counter can go on from them: a file that raised it to the
// 32-bit limit would make the next new id overflow.
constexpr qint32 LargestStoredCacheID = 999999999;

void AdoptStoredCacheID(TmyOutlineItem& Item, qint32 StoredID) {
  if (StoredID > 0 && StoredID <= LargestStoredCacheID) {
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
  for (int line = FirstLine; line <= Outline.ItemCount(); ++line) {
    TmyOutlineItem& item = *Outline.Data(line);
    const qint32 stored = item.CacheID;
    DrawCacheID(&item);
    if (KeepStoredIDs && !item.IsFolder) AdoptStoredCacheID(item, stored);
  }
}
