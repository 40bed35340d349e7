#include "documents/outlineload.h"

#include <algorithm>

#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "mainwindow/itemowner.h"

namespace {

// Ids from a file are trusted only while the counter can go on from them: a file that raised it to the
// 32-bit limit would make the next new id overflow.
constexpr qint32 LargestStoredCacheID = 999999999;

}  // namespace

int AppendLine(TOutlineTree& Outline, const QString& Text, std::unique_ptr<TmyOutlineItem> Item, int Level) {
  const int index = Outline.Add(0, Text, std::move(Item));
  const int reachable = index == 1 ? 1 : Outline.Level(index - 1) + 1;
  for (int step = 1; step < std::min(Level, reachable); ++step) Outline.LevelPlusOne(index);
  return index;
}

bool AdoptStoredCacheID(TmyOutlineItem* Item, qint32 StoredID, bool GiveBackFresh) {
  bool taken = false;
  if (StoredID > 0 && StoredID <= LargestStoredCacheID) {
    const QString indexedPath = Cache->GetCacheIndexPath(StoredID);
    if (indexedPath.isEmpty() || indexedPath == Item->Path) {
      // Only the id drawn last can go back to the counter.
      if (GiveBackFresh && Item->CacheID == Cache->LastID) Cache->ReturnCacheID();
      Item->CacheID = StoredID;
      TestForExistingCache(Item);
      taken = true;
    }
  }
  Cache->RaiseLastID(Item->CacheID);
  return taken;
}

void ShowProgress(TItemOwner* Form, const QString& Verb, int Count) {
  if (Count % 20 != 0) return;
  Form->SetStatusText(Verb + QString::number(Count) + QStringLiteral(" items"));
  Form->RepaintStatusPanel();
}
