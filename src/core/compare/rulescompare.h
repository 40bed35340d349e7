#pragma once
// A new copy of a page compared with an older one by the item's rules, as a retrieval compares them: the
// bytes, or the text a reader sees with what the rules excuse (a copy that is no text is compared by its
// bytes). Pure: two whole responses and the rules in, the change and its account out.
#include <QByteArray>
#include <QString>

#include "compare/changes.h"
#include "model/comparerules.h"

struct TRulesComparison {
  TChange Change;
  // What the data window says of it: where the first counted difference lies, or what was excused.
  QString Note;
};

// The item's own choices that say AsGlobalSetting take the program-wide ones.
TRulesComparison CompareByRules(const QByteArray& New, const QByteArray& Old, const TCompareRules& Rules,
                                bool IgnoreTimeText);
