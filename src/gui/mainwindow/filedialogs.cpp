/*
 * Builds the settings of each file dialog as plain data and applies the extension rules to file
 * names, working on the text alone without looking at the disk.
 */
#include "mainwindow/filedialogs.h"

#include <QFileInfo>

namespace {

const QString DocumentFilter = QStringLiteral("Pagemole (.PMO)|*.PMO");
// Browsers export "bookmarks.html": both endings are bookmark files.
const QString BookmarkFilter = QStringLiteral("HTML web pages (*.htm)|*.htm;*.html");
const QString BookmarkFileName = QStringLiteral("bookmark.htm");

}  // namespace

TFileDialogSpec OpenDialog1() {
  TFileDialogSpec spec;
  spec.Title = QStringLiteral("Open a Pagemole File");
  spec.Filter = DocumentFilter;
  spec.DefaultExt = QStringLiteral("pmo");
  spec.MustExist = true;
  return spec;
}

TFileDialogSpec SaveAsDialog() {
  TFileDialogSpec spec;
  spec.Title = QStringLiteral("Save a Pagemole File");
  spec.Filter = DocumentFilter;
  spec.DefaultExt = QStringLiteral("pmo");
  return spec;
}

TFileDialogSpec ImportOpenDialog() {
  TFileDialogSpec spec;
  spec.Title = QStringLiteral("Import Netscape 1.2 Bookmarks");
  spec.Filter = BookmarkFilter;
  spec.FileName = BookmarkFileName;
  return spec;
}

TFileDialogSpec ExportSaveDialog() {
  TFileDialogSpec spec;
  spec.Title = QStringLiteral("Export");
  spec.Filter = BookmarkFilter;
  spec.DefaultExt = QStringLiteral("htm");
  spec.FileName = BookmarkFileName;
  return spec;
}

QString DocumentExtension(const QString& FileName) {
  const QString name = QFileInfo(FileName).fileName();
  // The dot stays in the result, so callers compare with ".PMO". The cut to four characters makes
  // "bookmarks.html" give ".HTM", the same as "bookmark.htm".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot).left(4).toUpper();
}

QString WithDefaultExtension(const QString& FileName, const QString& Ext) {
  // An empty name stays empty, so callers can still tell that none was chosen. A dot anywhere in
  // the last part counts as an extension: "notes.v2" is kept, while "my.files/notes" with "pmo"
  // becomes "my.files/notes.pmo".
  if (FileName.isEmpty() || QFileInfo(FileName).fileName().contains(QLatin1Char('.'))) return FileName;
  return FileName + QLatin1Char('.') + Ext;
}
