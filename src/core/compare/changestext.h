#pragma once
// What the data window's "Changes" view shows: the plain text of the copy the user saw last against
// the current copy, word by word, or for a feed compared as text its entries that changed, and the line
// above it that counts the changes; and the same, word by word, for any two copies of the page's history.
// Pure: copies in.
#include <QByteArray>
#include <QString>
#include <optional>

#include "app/datetime.h"
#include "compare/feedcompare.h"
#include "compare/worddiff.h"
#include "model/comparerules.h"

struct TChangesText {
  TWordDiff Diff;  // without an earlier copy: the current copy's text, nothing marked
  // Of two copies of a feed that the item's rules compare as text: what changed, in place of Diff.
  std::optional<TFeedChanges> Feed;
  QString Summary;  // "3 changes since Tue 26/12/22 08:14", or why there is nothing to compare with
};

// Earlier is the copy stored at EarlierChanged; without it, Problem says why it could not be had. Rules
// are the item's own.
TChangesText ChangesText(const std::optional<QByteArray>& Earlier, const QString& Problem,
                         TDateTime EarlierChanged, const QByteArray& Current,
                         const TCompareRules& Rules = {});

// Older against Newer, two copies of the page's history, word by word.
TChangesText CopiesText(const QByteArray& Older, TDateTime OlderChanged, const QByteArray& Newer,
                        TDateTime NewerChanged);

// The text of a copy as these views compare it: its body as the plain-text view shows it.
QString ComparedText(const QByteArray& Copy);
// How many words were deleted or inserted from one compared text to the other.
qsizetype WordsChanged(const QString& Older, const QString& Newer);
