#pragma once
// The "Count only when a number" entries of an item's rules: a change counts only when the number at
// one place of the page is below or above a limit, has moved by at least some per cent, or has changed
// at all. An entry reads "[name:] <where> below <limit>", "... above <limit>", "... changes by at least
// <P> %" or "... changes", where is a CSS selector, XPath starting with "/", or of a JSON answer a JSON
// path starting with "$". The number is read from the text form there (of JSON, the values the path
// selects), with the dates, times and counters beside their words left out.
#include <QString>

#include "compare/pagetext.h"

enum class TConditionKind { Below, Above, ChangesBy, Changes };

struct TCondition {
  QString Name;      // the entry's own name for the number ("price"), or empty
  QString Location;  // where the number is
  TConditionKind Kind = TConditionKind::Changes;
  double Limit = 0;   // of Below and Above the limit, of ChangesBy the per cent
  QString LimitText;  // as written
  QString Error;      // why the entry does not parse, in words for the edit dialog; empty when it does
};

TCondition ParseCondition(const QString& Entry);

struct TConditionCheck {
  bool Holds = false;
  bool Broken = false;   // the entry does not parse: the change counts, as with any rule that does not
  qint32 ChangePos = 0;  // of a condition that holds: where the number is in the new response
  QString Note;          // "price 47.99 is below 50", "the condition found no number at .price"
};

// New and Old are the texts of the two copies compared; their responses are read again at the place.
TConditionCheck CheckCondition(const QString& Entry, const TPageText& New, const TPageText& Old);
