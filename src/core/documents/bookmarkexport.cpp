#include "app/messages.h"
#include "app/texthelpers.h"
#include "documents/bookmarks.h"
#include "documents/fileio.h"
#include "documents/outlineload.h"
#include "outline/outlineowner.h"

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

void WriteBookmarksTo(TOutlineOwner& Form, QIODevice& Device) {
  for (const char* line : HeaderLines) WriteLine(Device, QString::fromLatin1(line));
  const TOutlineTree& outline = Form.Outline1;
  for (int index = 1; index <= outline.ItemCount(); ++index) {
    ShowProgress(Form, QStringLiteral("Exporting: "), index);
    const int level = outline.Level(index);
    if (index > 1) {
      const int previous = outline.Level(index - 1);
      if (level > previous) WriteLine(Device, Indent(level) + "<DL><p>");
      for (int closed = level; closed < previous; ++closed) WriteLine(Device, Indent(level) + "</DL><p>");
    }
    WriteLine(Device, EntryLine(*outline.Data(index), level));
  }
  // Every list opened is closed; the header opened one even for an empty outline.
  const int open = outline.ItemCount() == 0 ? 1 : outline.Level(outline.ItemCount());
  for (int closed = 0; closed < open; ++closed) WriteLine(Device, QStringLiteral("</DL><p>"));
}

}  // namespace

bool ExportBookmarks(TOutlineOwner* Form, const QString& FileName) {
  if (!Form) {
    ReportMessage("Serious Error - Bad Window while Exporting to HTML.");
    return false;
  }
  const QString remembered = Form->StatusText();
  try {
    ReplaceFile(FileName, [Form](QIODevice& Device) { WriteBookmarksTo(*Form, Device); });
  } catch (const TWriteFailure&) {
    ReportMessage("Error while trying to create or open file for export.");
    return false;
  }
  Form->SetStatusText(remembered);
  return true;
}
