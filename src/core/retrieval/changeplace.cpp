#include "retrieval/changeplace.h"

#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "cache/keptcopies.h"
#include "compare/rulescompare.h"
#include "model/kestitem.h"

namespace {

QString NoPlaceNote(const QString& Why) {
  return "The place of the change is not known: " + Why;
}

}  // namespace

void RecoverChangePos(TmyOutlineItem* Item) {
  if (!Item || Item->IsFolder || Item->ChangePos != 0 || Item->LastChanged == Item->LastSeen ||
      Item->DataSize <= 0)
    return;
  EnsureCacheLoaded(Item);
  const std::vector<TKeptCopy> kept =
      Item->CacheID != 0 ? KeptCopies(Item->CacheID) : std::vector<TKeptCopy>();
  if (kept.empty()) {
    Item->CompareNote = NoPlaceNote(
        QStringLiteral("no earlier copy of this page is kept to compare with (Copies kept is %1).")
            .arg(Settings.KeepCopies));
    return;
  }
  const TKeptRead earlier = ReadKeptCopy(kept.back());
  if (!earlier.Problem.isEmpty()) {
    Item->CompareNote =
        NoPlaceNote("the earlier copy it replaced cannot be compared: " + earlier.Problem + ".");
    return;
  }
  const TCompareRules rules = Cache ? Cache->Rules.Get(Item->CacheID) : TCompareRules();
  const TRulesComparison comparison =
      CompareByRules(Item->Data.left(Item->DataSize), earlier.Data, rules, Item->IgnoreTimeText == 1);
  if (comparison.Change.Changed) Item->ChangePos = comparison.Change.ChangePos;
  Item->CompareNote = comparison.Note;
}
