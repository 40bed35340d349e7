#include "documents/outlineload.h"

#include <algorithm>

#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "outline/outlineowner.h"

namespace {

// Ids from a file are trusted only while the counter can go on from them: a file that raised it to the
// 32-bit limit would make the next new id overflow.
constexpr qint32 LargestStoredCacheID = 999999999;

}  // namespace

int ReachableLevel(const TOutlineTree& Outline) {
  const int last = Outline.ItemCount();
  return last == 0 ? 1 : Outline.Level(last) + 1;
}

int AppendLine(TOutlineTree& Outline, const QString& Text, std::unique_ptr<TmyOutlineItem> Item, int Level) {
  const int steps = std::min(Level, ReachableLevel(Outline)) - 1;
  const int index = Outline.Add(0, Text, std::move(Item));
  for (int step = 0; step < steps; ++step) Outline.LevelPlusOne(index);
  return index;
}

void AdoptStoredCacheID(TmyOutlineItem* Item, qint32 StoredID) {
  if (StoredID > 0 && StoredID <= LargestStoredCacheID) {
    const QString indexedPath = Cache->GetCacheIndexPath(StoredID);
    if (indexedPath.isEmpty() || indexedPath == Item->Path) {
      // Only the id drawn last can go back to the counter; a second id record of the same item finds
      // its first one taken already.
      if (Item->CacheID == Cache->LastID) Cache->ReturnCacheID();
      Item->CacheID = StoredID;
      TestForExistingCache(Item);
    }
  }
  Cache->RaiseLastID(Item->CacheID);
}

void ShowProgress(TOutlineOwner& Form, const QString& Verb, int Count) {
  if (Count % 20 != 0) return;
  Form.SetStatusText(Verb + QString::number(Count) + QStringLiteral(" items"));
  Form.RepaintStatusPanel();
}
