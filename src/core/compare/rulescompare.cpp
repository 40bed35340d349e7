#include "compare/rulescompare.h"

#include "app/settings.h"
#include "compare/pagetext.h"
#include "compare/textcompare.h"

TRulesComparison CompareByRules(const QByteArray& New, const QByteArray& Old, const TCompareRules& Rules,
                                bool IgnoreTimeText) {
  const qint32 mode = Rules.CompareMode == AsGlobalSetting ? Settings.CompareMode : Rules.CompareMode;
  const auto bytes = [&] {
    const TChange change = CompareCopies(New, Old, Settings.IgnoreHeaderChanges, IgnoreTimeText);
    return TRulesComparison{change, ComparisonNote(change, New, true)};
  };
  if (mode != CompareText) return bytes();
  if (SameTextSource(New, Old)) return {{false, 0}, QStringLiteral("unchanged: the same page")};
  TPageText oldText = ReadPageText(Old, Rules.WatchOnly, Rules.Ignore);
  TPageText newText = ReadPageText(New, Rules.WatchOnly, Rules.Ignore);
  if (!oldText.IsText || !newText.IsText) return bytes();
  const qint32 ignoreDates = Rules.IgnoreDates == AsGlobalSetting ? Settings.IgnoreDates : Rules.IgnoreDates;
  if (ignoreDates == 1) {
    NoteNoise(oldText);
    NoteNoise(newText);
  }
  const TTextVerdict verdict =
      CompareTexts(newText, oldText, {ignoreDates == 1, Rules.IgnoreText, Rules.CountOnlyWhen});
  const TChange change{verdict.Changed, verdict.ChangePos};
  return {change, verdict.Why.isEmpty() ? ComparisonNote(change, New, true) : verdict.Why};
}
