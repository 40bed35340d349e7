/*
 * Turns two copies into their compared texts, or into feeds, and puts a line with the number of
 * changes above the result. ChangesText tries the feed comparison first where the rules allow it
 * and falls back to the word diff; CopiesText goes straight to the word diff.
 */
#include "compare/changestext.h"

#include <QLocale>

#include "compare/textcompare.h"
#include "views/pagecharset.h"
#include "views/textviews.h"

namespace {

QString ShortTime(TDateTime Value) {
  return QLocale::system().toString(DateTimeToQDateTime(Value), QStringLiteral("ddd yy/MM/dd HH:mm"));
}

QString Counted(qsizetype Changes) {
  return QStringLiteral("%1 %2").arg(Changes).arg(Changes == 1 ? QStringLiteral("change")
                                                               : QStringLiteral("changes"));
}

}  // namespace

// In the copy's own character set, so two copies in different sets compare as the characters they show.
QString ComparedText(const QByteArray& Copy) {
  const THeaderEnd header = FindHeaderEnd(Copy);
  // Only the body becomes text, but PageCharset below gets the whole copy with its header.
  const std::optional<TTextView> view = PlainText(QByteArrayView(Copy).sliced(header.HeaderLen), -1);
  if (!view) return {};
  return DecodeTextView(*view, PageCharset(Copy, header)).Text;
}

// Counts Marks where the summaries count Regions, so the two numbers need not agree for the same
// pair of copies.
qsizetype WordsChanged(const QString& Older, const QString& Newer) {
  return static_cast<qsizetype>(WordDiff(Older, Newer).Marks.size());
}

TChangesText ChangesText(const std::optional<QByteArray>& Earlier, const QString& Problem,
                         TDateTime EarlierChanged, const QByteArray& Current, const TCompareRules& Rules) {
  TChangesText view;
  if (!Earlier) {
    view.Diff.Text = ComparedText(Current);
    view.Summary =
        QStringLiteral("No earlier copy to compare with (%1); this is the current copy.").arg(Problem);
    return view;
  }
  if (ComparesText(Rules)) {
    const TFeed before = ReadFeed(*Earlier, Rules.JsonPaths);
    const TFeed now = ReadFeed(Current, Rules.JsonPaths);
    // Both copies must read as feeds. When only one does, Feed stays unset and the word diff below
    // takes over.
    if (before.IsFeed() && now.IsFeed()) view.Feed = CompareFeeds(now, before);
  }
  if (!view.Feed) view.Diff = WordDiff(ComparedText(*Earlier), ComparedText(Current));
  // With Feed set, Diff was not filled, so its Regions would count 0 here.
  const qsizetype changes = static_cast<qsizetype>(view.Feed ? view.Feed->Count() : view.Diff.Regions.size());
  view.Summary = Counted(changes) + " since " + ShortTime(EarlierChanged);
  return view;
}

TChangesText CopiesText(const QByteArray& Older, TDateTime OlderChanged, const QByteArray& Newer,
                        TDateTime NewerChanged) {
  TChangesText view;
  view.Diff = WordDiff(ComparedText(Older), ComparedText(Newer));
  view.Summary = Counted(static_cast<qsizetype>(view.Diff.Regions.size())) + " from " +
                 ShortTime(OlderChanged) + " to " + ShortTime(NewerChanged);
  return view;
}
