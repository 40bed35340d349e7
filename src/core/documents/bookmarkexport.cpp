#include "app/replacefile.h"
#include "app/texthelpers.h"
#include "documents/bookmarks.h"
#include "documents/fileio.h"
#include "documents/htmlentities.h"
#include "outline/outlinetree.h"

namespace {

const char* const HeaderLines[] = {
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>",
    "<!-- This is an automatically generated file.",
    "    It will be read and overwritten.",
    "    Do Not Edit! -->",
    "<TITLE>Bookmarks</TITLE>",
    "<H1>Bookmarks</H1>",
    "<DL><p>",
};

QString Indent(int Level) {
  return Spaces(4 * (Level - 1));
}

QString EntryLine(const TmyOutlineItem& Item, int Level, const TRulesTable& Rules) {
  const QString title = EncodeEntities(Item.Title);
  if (Item.IsFolder) return Indent(Level) + "<DT><H3>" + title + "</H3>";
  // Percent-encoded, the rules hold no blank, quote or angle bracket: the id still ends at a blank and
  // the title still begins after the first " >".
  const auto rules = Rules.find(Item.CacheID);
  const QString ownRules =
      rules == Rules.end() || rules->IsDefault()
          ? QString()
          : " " + BookmarkRulesMark + "=" + QString::fromLatin1(EncodeCompareRules(*rules));
  return Indent(Level) + "<DT><A HREF=\"" + EncodeEntities(Item.Path) +
         "\" ISUNIQUE_ID=" + QString::number(Item.CacheID) + ownRules + " >" + title + "</A>";
}

void WriteLine(QIODevice& Device, const QString& Line) {
  WriteBytes(Device, Line.toUtf8() + "\r\n");
}

}  // namespace

void ExportBookmarksTo(const TOutlineTree& Outline, QIODevice& Device, const TRulesTable& Rules,
                       const TProgress& Progress) {
  for (const char* line : HeaderLines) WriteLine(Device, QString::fromLatin1(line));
  for (int index = 1; index <= Outline.ItemCount(); ++index) {
    if (Progress) Progress(index);
    const int level = Outline.Level(index);
    if (index > 1) {
      const int previous = Outline.Level(index - 1);
      if (level > previous) WriteLine(Device, Indent(level) + "<DL><p>");
      for (int closed = level; closed < previous; ++closed) WriteLine(Device, Indent(level) + "</DL><p>");
    }
    WriteLine(Device, EntryLine(*Outline.Data(index), level, Rules));
  }
  // Every list opened is closed; the header opened one even for an empty outline.
  const int open = Outline.ItemCount() == 0 ? 1 : Outline.Level(Outline.ItemCount());
  for (int closed = 0; closed < open; ++closed) WriteLine(Device, QStringLiteral("</DL><p>"));
}
