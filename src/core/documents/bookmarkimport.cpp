#include <QFile>
#include <algorithm>
#include <memory>
#include <optional>

#include "app/messages.h"
#include "app/texthelpers.h"
#include "documents/bookmarks.h"
#include "documents/fileio.h"
#include "documents/outlineload.h"
#include "outline/outlineowner.h"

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

struct TBookmarkImport {
  TOutlineOwner& Form;
  int Depth = 0;
  int Lines = 0;

  std::unique_ptr<TmyOutlineItem> PageItem(const QString& Line, const QString& Title) {
    auto item = std::make_unique<TmyKestrineItem>(&Form);
    item->Title = Title;
    item->Path = ShortStr(EntryURL(Line));
    if (!Line.contains(UniqueIDMark)) return item;
    bool number = false;
    const qint32 id = CacheIDText(Line).toInt(&number);
    if (number)
      AdoptStoredCacheID(item.get(), id);
    else
      ReportMessage("Error reading in cache ID for " + item->Path);
    return item;
  }

  void ImportLine(const QString& Line) {
    ShowProgress(Form, QStringLiteral("Importing: "), ++Lines);
    if (Line.contains(QStringLiteral("<DL>"))) ++Depth;
    if (Line.contains(QStringLiteral("</DL>"))) --Depth;
    if (!Line.contains(QStringLiteral("<DT>"))) return;
    const std::optional<QString> found = EntryTitle(Line);
    if (!found) return;
    const QString title = ShortStr(*found);
    std::unique_ptr<TmyOutlineItem> item;
    try {
      if (Line.contains(QStringLiteral("<H3"))) {
        item = std::make_unique<TmyFolderItem>(&Form);
        item->Title = title;
      } else {
        item = PageItem(Line, title);
      }
    } catch (const std::exception&) {
      ReportMessage("ERROR - while creating outline item.");
      return;
    }
    AppendLine(Form.Outline1, title, std::move(item), Depth);
  }
};

}  // namespace

bool ImportBookmarks(TOutlineOwner* Form, const QString& FileName) {
  if (!Form) return false;
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString remembered = Form->StatusText();
  Form->SetModified(true);
  TBookmarkImport import{*Form};
  while (!file.atEnd()) {
    QByteArray line = file.readLine();
    if (line.isEmpty()) return false;  // a read error before the end
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    import.ImportLine(TextFromBytes(line));
  }
  if (file.error() != QFileDevice::NoError) return false;
  Form->SetStatusText(remembered);
  return true;
}
