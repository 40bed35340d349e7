#include <algorithm>
#include <memory>
#include <optional>

#include "app/texthelpers.h"
#include "documents/bookmarks.h"
#include "documents/fileio.h"
#include "documents/htmlentities.h"
#include "outline/outlinetree.h"

namespace {

const QString UniqueIDMark = QStringLiteral("ISUNIQUE_ID");
const QString UniqueIDPrefix = UniqueIDMark + QLatin1Char('=');

// The entry's title starts after the first of the marks a link, a folder or an exported page item end
// their tag with, and ends before the first closing tag; no title without both marks.
std::optional<QString> EntryTitle(const QString& Line) {
  qsizetype start = Line.indexOf(QStringLiteral("\">"));
  if (start < 0) start = Line.indexOf(QStringLiteral("3>"));
  if (start < 0) start = Line.indexOf(QStringLiteral(" >"));
  const qsizetype end = Line.indexOf(QStringLiteral("</"));
  if (start < 0 || end < 0) return std::nullopt;
  start += 2;
  return Line.mid(start, std::max<qsizetype>(0, end - start));
}

QString EntryURL(const QString& Line) {
  const qsizetype href = Line.indexOf(QStringLiteral("HREF=\""));
  if (href < 0) return {};
  const qsizetype start = href + 6;
  qsizetype end = Line.indexOf(QStringLiteral("\" "), start);
  if (end < 0) end = Line.indexOf(QStringLiteral("\">"), start);
  return end < 0 ? QString() : Line.mid(start, end - start);
}

// The id text ends at the first blank after the mark; without one the rest of the line is taken, and
// that is no number.
QString CacheIDText(const QString& Line) {
  const QString rest = Line.mid(Line.indexOf(UniqueIDMark));
  const qsizetype blank = rest.indexOf(QLatin1Char(' '));
  if (blank < 0) return rest;
  return blank < UniqueIDPrefix.size() ? QString()
                                       : rest.mid(UniqueIDPrefix.size(), blank - UniqueIDPrefix.size());
}

// The attribute's value runs to the next blank; none when the line has no such attribute.
std::optional<QString> RulesText(const QString& Line) {
  const QString mark = " " + BookmarkRulesMark + "=";
  const qsizetype at = Line.indexOf(mark);
  if (at < 0) return std::nullopt;
  const qsizetype start = at + mark.size();
  const qsizetype blank = Line.indexOf(QLatin1Char(' '), start);
  return Line.mid(start, blank < 0 ? -1 : blank - start);
}

struct TBookmarkImport {
  TOutlineTree& Outline;
  TItemOwner* Owner;
  const TProgress& Progress;
  TBookmarkRead Read;
  int Depth = 0;
  int Lines = 0;

  std::unique_ptr<TmyOutlineItem> PageItem(const QString& Line, const QString& Title) {
    auto item = std::make_unique<TmyKestrineItem>(Owner);
    item->Title = Title;
    // Browsers write "&" in an address as "&amp;", as in its title.
    item->Path = ShortStr(DecodeEntities(EntryURL(Line)));
    if (const std::optional<QString> text = RulesText(Line)) {
      if (const std::optional<TCompareRules> rules = DecodeCompareRules(text->toLatin1()))
        Read.Rules.emplace_back(item.get(), *rules);
      else
        Read.Problems << "The comparison rules of " + item->Path +
                             " in the bookmark file cannot be read; the page follows the global settings.";
    }
    if (!Line.contains(UniqueIDMark)) return item;
    bool number = false;
    const qint32 id = CacheIDText(Line).toInt(&number);
    if (number)
      item->CacheID = id;
    else
      Read.Problems << "The cache ID of " + item->Path +
                           " in the bookmark file cannot be read; the page starts without a stored copy.";
    return item;
  }

  void ImportLine(const QString& Line) {
    ++Lines;
    if (Progress && !Progress(Lines)) {
      Read.Stopped = true;
      return;
    }
    if (Line.contains(QStringLiteral("<DL>"))) ++Depth;
    if (Line.contains(QStringLiteral("</DL>"))) --Depth;
    if (!Line.contains(QStringLiteral("<DT>"))) return;
    const std::optional<QString> found = EntryTitle(Line);
    if (!found) return;
    const QString title = ShortStr(DecodeEntities(*found));
    std::unique_ptr<TmyOutlineItem> item;
    if (Line.contains(QStringLiteral("<H3"))) {
      item = std::make_unique<TmyFolderItem>(Owner);
      item->Title = title;
    } else {
      item = PageItem(Line, title);
    }
    AppendLine(Outline, title, std::move(item), Depth);
  }
};

}  // namespace

TBookmarkRead ImportBookmarksInto(QByteArrayView Bytes, TOutlineTree& Outline, TItemOwner* Owner,
                                  const TProgress& Progress) {
  TBookmarkImport import{Outline, Owner, Progress, {}};
  const int linesBefore = Outline.ItemCount();
  while (!Bytes.isEmpty() && !import.Read.Stopped) {
    const qsizetype newline = Bytes.indexOf('\n');
    QByteArrayView line = newline < 0 ? Bytes : Bytes.first(newline);
    Bytes = newline < 0 ? QByteArrayView() : Bytes.sliced(newline + 1);
    while (line.endsWith('\r')) line.chop(1);
    import.ImportLine(TextFromBytes(line.toByteArray()));
  }
  // Random bytes or another kind of file would otherwise import nothing without a word.
  if (Outline.ItemCount() == linesBefore)
    import.Read.Problems << QStringLiteral("No bookmarks were found in the file.");
  return std::move(import.Read);
}
