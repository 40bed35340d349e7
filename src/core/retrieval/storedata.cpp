#include "retrieval/storedata.h"

#include <algorithm>

#include "app/datetime.h"
#include "app/dialogs.h"
#include "app/httpstatus.h"
#include "app/messages.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "compare/changes.h"
#include "compare/rulescompare.h"
#include "model/itemowner.h"
#include "model/kestitem.h"
#include "retrieval/schedulr.h"

namespace {

// The old copy's text form as the last comparison left it, unless Data or the selectors have changed
// since it was read.
std::shared_ptr<TTextForm> KeptForm(const TmyOutlineItem* Item, const QByteArray& Old,
                                    const TCompareRules& Rules) {
  auto kept = std::static_pointer_cast<TTextForm>(Item->DataForm);
  return kept && kept->Describes(Old, Rules) ? kept : nullptr;
}

TChange CompareWithRules(const QByteArray& New, TmyOutlineItem* Item) {
  const QByteArray old = Item->Data.left(Item->DataSize);
  const TCompareRules rules = Cache ? Cache->Rules.Get(Item->CacheID) : TCompareRules();
  TRulesComparison comparison =
      CompareByRules(New, old, rules, Item->IgnoreTimeText == 1, KeptForm(Item, old, rules));
  Item->DataForm = std::move(comparison.NewForm);
  Item->CompareNote = comparison.Note;
  return comparison.Change;
}

// What the item held before the new copy, put back when the new copy cannot be stored: memory then
// matches the disk, and the next retrieval finds the change again.
struct TPreviousCopy {
  QByteArray Data;
  qint32 DataSize = 0;
  qint16 StoredStatus = 0;
  TDateTime LastChanged = Never;
  qint32 ChangePos = 0;

  void PutBack(TmyOutlineItem* Item) const {
    Item->Data = Data;
    Item->DataSize = DataSize;
    Item->StoredStatus = StoredStatus;
    Item->LastChanged = LastChanged;
    Item->ChangePos = ChangePos;
    Item->Changed = false;
  }
};

}  // namespace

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
  // The cache file holds the copy stored at the last change; it becomes an earlier copy of the page.
  std::optional<TDateTime> replacedChanged;
  TPreviousCopy previous;
  Guarded("ERROR - Could not compare data to previous data.", [&] {
    EnsureCacheLoaded(Item);
    previous = {Item->Data, Item->DataSize, Item->StoredStatus, Item->LastChanged, Item->ChangePos};
    TChange change{true, Item->ChangePos};
    if (!Item->Data.isEmpty()) {
      replacedChanged = Item->LastChanged;
      change = CompareWithRules(copy, Item);
    }
    Item->Changed = change.Changed;
    // The text comparison says in its own words what it excused; the byte walk's account is ours.
    if (!replacedChanged || Item->CompareNote.isEmpty())
      Item->CompareNote = ComparisonNote(change, copy, replacedChanged.has_value());
    if (change.Changed) {
      Item->LastChanged = ended;
      Item->ChangePos = change.ChangePos;
      TItemOwner* owner = Item->Owner();
      if (owner && owner->GetStatusItem() == Item)
        owner->SetStatusText("Last Change: " + DateTimeToText(Item->LastChanged) + "    " +
                             (Item->RetrievedFrom.isEmpty() ? Item->Path : Item->RetrievedFrom));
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
  Item->StoredStatus = static_cast<qint16>(ParseStatusLine(copy).Code);
  std::optional<QString> refused;
  if (Item->Changed)
    Guarded("Error in writing to a cache file.", [&] { refused = WriteCacheFile(Item, replacedChanged); });
  if (refused) {
    previous.PutBack(Item);
    Item->SetOutcome(TRetrievalOutcome::NotStored);
    Item->ResultReason = *refused + QLatin1Char('.');
  }
  NoteRetrievalInCache(Item, !refused);
  // The notice waits on the user, so it comes once the item holds its new copy.
  if (foundChangeUntilChanged) Dialogs().Information("Item \"" + Item->Title + "\" has changed.");
}

void KeepNotModified(TmyOutlineItem* Item) {
  Item->Changed = false;
  Item->ChangePos = 0;
  NoteRetrievalInCache(Item);
}
