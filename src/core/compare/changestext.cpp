#include "compare/changestext.h"

#include <QLocale>

#include "compare/textcompare.h"
#include "views/pagecharset.h"
#include "views/textviews.h"

namespace {

// The body as the plain-text view shows it, in the copy's own character set, so two copies in
// different sets compare as the characters they show.
QString BodyText(const QByteArray& Copy) {
  const THeaderEnd header = FindHeaderEnd(Copy);
  const std::optional<TTextView> view = PlainText(QByteArrayView(Copy).sliced(header.HeaderLen), -1);
  if (!view) return {};
  return DecodeTextView(*view, PageCharset(Copy, header)).Text;
}

}  // namespace

TChangesText ChangesText(const std::optional<QByteArray>& Earlier, const QString& Problem,
                         TDateTime EarlierChanged, const QByteArray& Current, const TCompareRules& Rules) {
  TChangesText view;
  if (!Earlier) {
    view.Diff.Text = BodyText(Current);
    view.Summary =
        QStringLiteral("No earlier copy to compare with (%1); this is the current copy.").arg(Problem);
    return view;
  }
  if (ComparesText(Rules)) {
    const TFeed before = ReadFeed(*Earlier, Rules.JsonPaths);
    const TFeed now = ReadFeed(Current, Rules.JsonPaths);
    if (before.IsFeed() && now.IsFeed()) view.Feed = CompareFeeds(now, before);
  }
  if (!view.Feed) view.Diff = WordDiff(BodyText(*Earlier), BodyText(Current));
  const qsizetype changes = static_cast<qsizetype>(view.Feed ? view.Feed->Count() : view.Diff.Regions.size());
  const QString since =
      QLocale::system().toString(DateTimeToQDateTime(EarlierChanged), QStringLiteral("ddd yy/MM/dd HH:mm"));
  view.Summary = QStringLiteral("%1 %2 since %3")
                     .arg(changes)
                     .arg(changes == 1 ? QStringLiteral("change") : QStringLiteral("changes"))
                     .arg(since);
  return view;
}
