#include "retrieval/storedata.h"

#include <algorithm>

#include "app/datetime.h"
#include "app/dialogs.h"
#include "app/messages.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "model/itemowner.h"
#include "model/kestitem.h"
#include "retrieval/schedulr.h"
#include "views/changes.h"

void StoreData(const QByteArray& Received, qint32 Count, TmyOutlineItem* Item) {
  if (Count <= 0) {
    ReportMessage("ERROR? Tried to store data with " + QString::number(Count) + " bytes.");
    return;
  }
  QByteArray copy;
  if (!Guarded(
          "ERROR - Could not get memory to store the information. Try closing other programs or windows.",
          [&] {
            copy = QByteArray(Received.constData(),
                              std::min<qint32>(Count, static_cast<qint32>(Received.size())));
          }))
    return;
  const TDateTime ended = Item->LastRetrieved;
  bool foundChangeUntilChanged = false;
  Guarded("ERROR - Could not compare data to previous data.", [&] {
    EnsureCacheLoaded(Item);
    TChange change{true, Item->ChangePos};
    if (!Item->Data.isEmpty())
      change = CompareCopies(copy, Item->Data.left(Item->DataSize), Settings.IgnoreHeaderChanges,
                             Item->IgnoreTimeText == 1);
    Item->Changed = change.Changed;
    if (change.Changed) {
      Item->LastChanged = ended;
      Item->ChangePos = change.ChangePos;
      TItemOwner* owner = Item->Owner();
      if (owner && owner->GetStatusItem() == Item)
        owner->SetStatusText("Last Change: " + DateTimeToText(Item->LastChanged) + "    " + Item->Path);
      if (TmyScheduler* scheduler = Item->Scheduler(); scheduler && scheduler->IsUntilChanged(Item)) {
        scheduler->RemoveUntilChanged(Item);
        foundChangeUntilChanged = true;
      }
    } else {
      Item->ChangePos = 0;
    }
  });
  // Loading the previous copy set the cache file's date; the automatic intervals count from this
  // retrieval, changed or not.
  Item->LastRetrieved = ended;
  if (TItemOwner* owner = Item->Owner()) owner->LastRetrievedChanged(Item);
  Item->Data = copy;
  Item->DataSize = static_cast<qint32>(copy.size());
  if (Item->Changed) {
    Guarded("Error in writing to a cache file.", [&] { WriteCacheFile(Item); });
  } else if (Cache && Item->CacheID != 0 && Cache->Value(QString::number(Item->CacheID)).isEmpty()) {
    // The copy is on disk but its line was lost (a kill before the index was written): without it the
    // item's dates would be lost again at every start.
    Cache->UpdateCacheIndexItem(Item);
  }
  // The notice waits on the user, so it comes once the item holds its new copy.
  if (foundChangeUntilChanged) Dialogs().Information("Item \"" + Item->Title + "\" has changed.");
}
