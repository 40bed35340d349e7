#pragma once
// A new copy of a page compared with an older one by the item's rules: the bytes, or the text a reader
// sees with what the rules excuse; a copy whose text cannot be read is compared by its bytes. Pure: two
// whole responses and the rules in, the change, its account and the new copy's text form out. A
// retrieval compares so, and the data window does again when the place of a change was forgotten.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "compare/changes.h"
#include "compare/pagetext.h"
#include "model/comparerules.h"

// The text form of a stored copy, kept beside it so that the next comparison reads only the new copy; it
// names the bytes and the selectors it came from, so a replaced copy never meets a stale form.
struct TTextForm {
  QByteArray Source;
  QStringList WatchOnly;
  QStringList Ignore;
  QStringList JsonPaths;
  TPageText Text;

  bool Describes(const QByteArray& Copy, const TCompareRules& Rules) const;
};

struct TRulesComparison {
  TChange Change;
  // What the data window says of it: where the first counted difference lies, or what was excused.
  QString Note;
  // The new copy's text form, to keep for the next comparison; none when the copies were compared by
  // their bytes alone.
  std::shared_ptr<TTextForm> NewForm;
  // The old copy's: the one given, or the one read from Old when none was given and a form was needed.
  std::shared_ptr<TTextForm> OldForm = nullptr;
};

// The text form of a page's first copy, made at once so that the first comparison reads only the new
// copy; none when the item compares bytes.
std::shared_ptr<TTextForm> FirstTextForm(const QByteArray& Copy, const TCompareRules& Rules);

// OldForm, when given, is Old's text form as kept (TTextForm::Describes holds for it); without it Old is
// read afresh.
TRulesComparison CompareByRules(const QByteArray& New, const QByteArray& Old, const TCompareRules& Rules,
                                bool IgnoreTimeText, std::shared_ptr<TTextForm> OldForm = nullptr);
