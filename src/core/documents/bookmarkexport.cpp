#include "app/replacefile.h"
#include "app/texthelpers.h"
#include "documents/bookmarks.h"
#include "documents/fileio.h"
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

QString EntryLine(const TmyOutlineItem& Item, int Level) {
  if (Item.IsFolder) return Indent(Level) + "<DT><H3>" + Item.Title + "</H3>";
  return Indent(Level) + "<DT><A HREF=\"" + Item.Path + "\" ISUNIQUE_ID=" + QString::number(Item.CacheID) +
         " >" + Item.Title + "</A>";
}

void WriteLine(QIODevice& Device, const QString& Line) {
  WriteBytes(Device, Line.toUtf8() + "\r\n");
}

}  // namespace

void ExportBookmarksTo(const TOutlineTree& Outline, QIODevice& Device, const TProgress& Progress) {
  for (const char* line : HeaderLines) WriteLine(Device, QString::fromLatin1(line));
  for (int index = 1; index <= Outline.ItemCount(); ++index) {
    if (Progress) Progress(index);
    const int level = Outline.Level(index);
    if (index > 1) {
      const int previous = Outline.Level(index - 1);
      if (level > previous) WriteLine(Device, Indent(level) + "<DL><p>");
      for (int closed = level; closed < previous; ++closed) WriteLine(Device, Indent(level) + "</DL><p>");
    }
    WriteLine(Device, EntryLine(*Outline.Data(index), level));
  }
  // Every list opened is closed; the header opened one even for an empty outline.
  const int open = Outline.ItemCount() == 0 ? 1 : Outline.Level(Outline.ItemCount());
  for (int closed = 0; closed < open; ++closed) WriteLine(Device, QStringLiteral("</DL><p>"));
}
