#include "retrieval/storedata.h"

#include <algorithm>

#include "app/datetime.h"
#include "app/dialogs.h"
#include "app/httpstatus.h"
#include "app/messages.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "cache/textforms.h"
#include "compare/changes.h"
#include "compare/rulescompare.h"
#include "compare/textcompare.h"
#include "compare/textformfile.h"
#include "model/itemowner.h"
#include "model/kestitem.h"
#include "retrieval/schedulr.h"

namespace {

// The old copy's text form as the last comparison left it, unless Data or the selectors have changed
// since it was read; else, for a comparison of texts, the one kept on disk beside the copy.
std::shared_ptr<TTextForm> KeptForm(const TmyOutlineItem* Item, const QByteArray& Old,
                                    const TCompareRules& Rules) {
  auto kept = std::static_pointer_cast<TTextForm>(Item->DataForm);
  if (kept && kept->Describes(Old, Rules)) return kept;
  if (!ComparesText(Rules)) return nullptr;
  const QByteArray bytes = ReadTextFormFile(Item->CacheID);
  if (bytes.isEmpty()) return nullptr;
  auto stored = ReadTextFormBytes(bytes);
  auto* form = std::get_if<TStoredTextForm>(&stored);
  if (!form || form->Key != TextFormKey(Old, Rules)) return nullptr;
  form->Page.Response = Old;
  return std::make_shared<TTextForm>(
      TTextForm{Old, Rules.WatchOnly, Rules.Ignore, Rules.JsonPaths, std::move(form->Page)});
}

void KeepTextForm(const TmyOutlineItem* Item, const TTextForm& Form) {
  TCompareRules rules;
  rules.WatchOnly = Form.WatchOnly;
  rules.Ignore = Form.Ignore;
  rules.JsonPaths = Form.JsonPaths;
  WriteTextFormFile(Item->CacheID, TextFormBytes(TextFormKey(Form.Source, rules), Form.Text));
}

TCompareRules RulesOf(const TmyOutlineItem* Item) {
  return Cache ? Cache->Rules.Get(Item->CacheID) : TCompareRules();
}

// The comparison, and the text form to keep on disk for the copy that will be there: the new one's when
// it replaces the old, else the old one's when it had to be read afresh from a copy just loaded.
TChange CompareWithRules(const QByteArray& New, TmyOutlineItem* Item, bool Loaded,
                         std::shared_ptr<TTextForm>& ToKeep) {
  const QByteArray old = Item->Data.left(Item->DataSize);
  const TCompareRules rules = RulesOf(Item);
  std::shared_ptr<TTextForm> kept = KeptForm(Item, old, rules);
  TRulesComparison comparison = CompareByRules(New, old, rules, Item->IgnoreTimeText == 1, kept);
  if (comparison.Change.Changed)
    ToKeep = comparison.NewForm;
  else if (Loaded && comparison.OldForm != kept)
    ToKeep = comparison.OldForm;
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
  std::optional<TReplacedCopy> replaced;
  TPreviousCopy previous;
  std::shared_ptr<TTextForm> formToKeep;
  Guarded("ERROR - Could not compare data to previous data.", [&] {
    const bool loaded = !Item->CacheLoaded;
    EnsureCacheLoaded(Item);
    previous = {Item->Data, Item->DataSize, Item->StoredStatus, Item->LastChanged, Item->ChangePos};
    TChange change{true, Item->ChangePos};
    if (!Item->Data.isEmpty()) {
      replaced = TReplacedCopy{Item->LastChanged, Item->DataSize};
      change = CompareWithRules(copy, Item, loaded, formToKeep);
    } else {
      Item->DataForm = formToKeep = FirstTextForm(copy, RulesOf(Item));
    }
    Item->Changed = change.Changed;
    // The text comparison says in its own words what it excused; the byte walk's account is ours.
    if (!replaced || Item->CompareNote.isEmpty())
      Item->CompareNote = ComparisonNote(change, copy, replaced.has_value());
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
    Guarded("Error in writing to a cache file.", [&] { refused = WriteCacheFile(Item, replaced); });
  if (refused) {
    previous.PutBack(Item);
    Item->SetOutcome(TRetrievalOutcome::NotStored);
    Item->ResultReason = *refused + QLatin1Char('.');
  } else if (formToKeep) {
    KeepTextForm(Item, *formToKeep);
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
