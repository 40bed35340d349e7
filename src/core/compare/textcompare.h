#pragma once
// The text-mode comparison of two copies: their texts as a reader sees them, with what the item's rules
// excuse (dates, times and counters; its ignore-text patterns) taken out. Pure: two texts in, a verdict
// out.
#include <QString>
#include <QStringList>

#include "compare/pagetext.h"
#include "model/comparerules.h"

struct TTextRules {
  bool IgnoreDates = false;
  QStringList IgnoreText;     // regular expressions
  QStringList CountOnlyWhen;  // texts, or regular expressions written between slashes
  // "price: .price below 50" and the like (compare/conditions.h); its initializer lets a rules list
  // that names only the fields above leave it out.
  QStringList NumberConditions = {};
};

struct TTextVerdict {
  bool Changed = false;
  qint32 ChangePos = 0;  // offset in the new response of the first counted difference
  int DatesExcused = 0;  // changed dates and times that did not count
  int CountersExcused = 0;
  int RulesExcused = 0;  // ignore-text patterns that excused a difference
  // What the comparison excused ("unchanged: 2 dates and times, 1 ignore rule"), or what made it count.
  QString Why;
};

// Whether an item with these rules compares its copies as text: its own choice, else the global setting.
bool ComparesText(const TCompareRules& Rules);

// Finds the page's dates, times and counters for the comparisons it will take part in.
void NoteNoise(TPageText& Page);

TTextVerdict CompareTexts(const TPageText& New, const TPageText& Old, const TTextRules& Rules);
