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
#include "compare/pagetext.h"
#include "compare/textcompare.h"
#include "model/itemowner.h"
#include "model/kestitem.h"
#include "retrieval/schedulr.h"

namespace {

// The text form of a stored copy, beside it in the item; it shares the copy's bytes, which is how the
// next comparison knows that it still describes Data.
struct TDerivedForm {
  QByteArray Source;
  QStringList WatchOnly;
  QStringList Ignore;
  QStringList JsonPaths;
  TPageText Text;
};

std::shared_ptr<TDerivedForm> ReadForm(const QByteArray& Copy, const TCompareRules& Rules) {
  return std::make_shared<TDerivedForm>(
      TDerivedForm{Copy, Rules.WatchOnly, Rules.Ignore, Rules.JsonPaths,
                   ReadPageText(Copy, Rules.WatchOnly, Rules.Ignore, Rules.JsonPaths)});
}

// The old copy's form as kept, unless Data or the selectors have changed since it was read.
std::shared_ptr<TDerivedForm> OldForm(TmyOutlineItem* Item, const QByteArray& Old,
                                      const TCompareRules& Rules) {
  auto kept = std::static_pointer_cast<TDerivedForm>(Item->DataForm);
  if (kept && kept->Source.constData() == Old.constData() && kept->Source.size() == Old.size() &&
      kept->WatchOnly == Rules.WatchOnly && kept->Ignore == Rules.Ignore &&
      kept->JsonPaths == Rules.JsonPaths)
    return kept;
  return ReadForm(Old, Rules);
}

// Bytes mode is the comparison the program has always made; text mode compares what a reader sees,
// derived from the stored copies (which stay whole responses), so switching needs no new retrieval.
TChange CompareWithRules(const QByteArray& New, TmyOutlineItem* Item) {
  const QByteArray old = Item->Data.left(Item->DataSize);
  const TCompareRules rules = Cache ? Cache->Rules.Get(Item->CacheID) : TCompareRules();
  Item->CompareNote.clear();
  if (!ComparesText(rules)) {
    Item->DataForm.reset();
    return CompareCopies(New, old, Settings.IgnoreHeaderChanges, Item->IgnoreTimeText == 1);
  }
  if (SameTextSource(New, old)) {
    // An equal body needs no parsing; the kept form now describes the new copy. (Its origins may be off
    // by a header that changed length, but a kept form is only ever the old side, whose origins no
    // verdict uses.)
    if (auto kept = std::static_pointer_cast<TDerivedForm>(Item->DataForm)) kept->Source = New;
    Item->CompareNote = QStringLiteral("unchanged: the same page");
    return {false, 0};
  }
  const std::shared_ptr<TDerivedForm> oldForm = OldForm(Item, old, rules);
  const std::shared_ptr<TDerivedForm> newForm = ReadForm(New, rules);
  Item->DataForm = newForm;
  if (!oldForm->Text.IsText || !newForm->Text.IsText) {
    const TChange change = CompareCopies(New, old, Settings.IgnoreHeaderChanges, Item->IgnoreTimeText == 1);
    // What could not be read is said before the byte walk's account.
    if (const QString& problem =
            newForm->Text.Problem.isEmpty() ? oldForm->Text.Problem : newForm->Text.Problem;
        !problem.isEmpty())
      Item->CompareNote = problem + " Compared by its bytes: " + ComparisonNote(change, New, true);
    return change;
  }
  const qint32 ignoreDates = rules.IgnoreDates == AsGlobalSetting ? Settings.IgnoreDates : rules.IgnoreDates;
  if (ignoreDates == 1) {
    NoteNoise(oldForm->Text);
    NoteNoise(newForm->Text);
  }
  const TTextVerdict verdict =
      CompareTexts(newForm->Text, oldForm->Text, {ignoreDates == 1, rules.IgnoreText, rules.CountOnlyWhen});
  Item->CompareNote = verdict.Why;
  return {verdict.Changed, verdict.ChangePos};
}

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
  Guarded("ERROR - Could not compare data to previous data.", [&] {
    EnsureCacheLoaded(Item);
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
  if (Item->Changed) {
    Guarded("Error in writing to a cache file.", [&] { WriteCacheFile(Item, replacedChanged); });
  } else if (Cache && Item->CacheID != 0 && Cache->Value(QString::number(Item->CacheID)).isEmpty()) {
    // The copy is on disk but its line was lost (a kill before the index was written): without it the
    // item's dates would be lost again at every start.
    Cache->UpdateCacheIndexItem(Item);
  }
  // The notice waits on the user, so it comes once the item holds its new copy.
  if (foundChangeUntilChanged) Dialogs().Information("Item \"" + Item->Title + "\" has changed.");
}
