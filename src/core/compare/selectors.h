#pragma once
// The "Watch only" and "Ignore" entries of an item's rules as XPath 1.0: a CSS selector is compiled to
// it (type, #id, .class, [attr], [attr=value], [attr*=value], [attr^=value], [attr$=value], the
// descendant and child combinators, grouping, :nth-child(n) and :first-child), an entry starting with
// "/" is XPath as written.
#include <QString>

struct TSelector {
  QString XPath;  // empty when the entry does not parse
  QString Error;  // why, in words for the edit dialog
};

TSelector CompileSelector(const QString& Entry);
