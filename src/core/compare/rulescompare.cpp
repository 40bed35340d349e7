#include "compare/rulescompare.h"

#include "app/settings.h"
#include "compare/textcompare.h"

namespace {

std::shared_ptr<TTextForm> ReadForm(const QByteArray& Copy, const TCompareRules& Rules) {
  return std::make_shared<TTextForm>(
      TTextForm{Copy, Rules.WatchOnly, Rules.Ignore, Rules.JsonPaths,
                ReadPageText(Copy, Rules.WatchOnly, Rules.Ignore, Rules.JsonPaths)});
}

qint32 IgnoresDates(const TCompareRules& Rules) {
  return Rules.IgnoreDates == AsGlobalSetting ? Settings.IgnoreDates : Rules.IgnoreDates;
}

}  // namespace

bool TTextForm::Describes(const QByteArray& Copy, const TCompareRules& Rules) const {
  return Source.constData() == Copy.constData() && Source.size() == Copy.size() &&
         WatchOnly == Rules.WatchOnly && Ignore == Rules.Ignore && JsonPaths == Rules.JsonPaths;
}

std::shared_ptr<TTextForm> FirstTextForm(const QByteArray& Copy, const TCompareRules& Rules) {
  if (!ComparesText(Rules)) return nullptr;
  std::shared_ptr<TTextForm> form = ReadForm(Copy, Rules);
  if (IgnoresDates(Rules) == 1) NoteNoise(form->Text);
  return form;
}

TRulesComparison CompareByRules(const QByteArray& New, const QByteArray& Old, const TCompareRules& Rules,
                                bool IgnoreTimeText, std::shared_ptr<TTextForm> OldForm) {
  // Bytes mode is the comparison the program has always made; text mode compares what a reader sees,
  // derived from the stored copies (which stay whole responses), so switching needs no new retrieval.
  if (!ComparesText(Rules)) {
    const TChange change = CompareCopies(New, Old, Settings.IgnoreHeaderChanges, IgnoreTimeText);
    return {change, ComparisonNote(change, New, true), nullptr};
  }
  if (SameTextSource(New, Old)) {
    // An equal body needs no parsing; the kept form now describes the new copy. (Its origins may be off
    // by a header that changed length, but a kept form is only ever the old side, whose origins no
    // verdict uses.)
    if (OldForm) OldForm->Source = New;
    return {{false, 0}, QStringLiteral("unchanged: the same page"), OldForm, OldForm};
  }
  if (!OldForm) OldForm = ReadForm(Old, Rules);
  std::shared_ptr<TTextForm> newForm = ReadForm(New, Rules);
  if (!OldForm->Text.IsText || !newForm->Text.IsText) {
    const TChange change = CompareCopies(New, Old, Settings.IgnoreHeaderChanges, IgnoreTimeText);
    // What could not be read is said before the byte walk's account.
    const QString& problem = newForm->Text.Problem.isEmpty() ? OldForm->Text.Problem : newForm->Text.Problem;
    const QString note = ComparisonNote(change, New, true);
    return {change, problem.isEmpty() ? note : problem + " Compared by its bytes: " + note, newForm, OldForm};
  }
  const qint32 ignoreDates = IgnoresDates(Rules);
  if (ignoreDates == 1) {
    NoteNoise(OldForm->Text);
    NoteNoise(newForm->Text);
  }
  const TTextVerdict verdict =
      CompareTexts(newForm->Text, OldForm->Text,
                   {ignoreDates == 1, Rules.IgnoreText, Rules.CountOnlyWhen, Rules.NumberConditions});
  const TChange change{verdict.Changed, verdict.ChangePos};
  return {change, verdict.Why.isEmpty() ? ComparisonNote(change, New, true) : verdict.Why, newForm, OldForm};
}
