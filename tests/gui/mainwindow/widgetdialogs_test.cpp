/*
 * Checks the real file dialogs and message boxes without a user. The file tests fill a temporary
 * folder, build a dialog from a specification and compare what its file model lists with what
 * should be visible. The box test lets a timer read and close the box, since the call that shows
 * it blocks until then.
 */
#include "mainwindow/widgetdialogs.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "mainwindow/filedialogs.h"
#include "server_fixture.h"
#include "testsupport.h"

namespace {

TEST(BrowserPrompt, ListsFoldersAndProgramsUnderTheBrowsersLabel) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("folder"));
  WriteFileBytes(dir.filePath("chromium"), "#!/bin/sh\n");
  QFile::setPermissions(dir.filePath("chromium"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  WriteFileBytes(dir.filePath("notes.txt"), "not a program");
  // The name fits the filter, but the file has no execute permission, so it must not be listed.
  WriteFileBytes(dir.filePath("SETUP.EXE"), "a name alone runs nothing here");

  TFileDialogSpec spec;
  spec.Title = "Please Locate Your Netscape Browser";
  spec.Filter = "Browsers (*.EXE)|*.EXE";
  spec.ExecutablesOnly = true;
  spec.InitialDir = dir.path();
  const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(spec, QFileDialog::AcceptOpen);
  auto* files = dialog->findChild<QFileSystemModel*>();
  ASSERT_TRUE(files);
  const QModelIndex root = files->index(dir.path());
  // The model reads the folder in the background; looking before all four entries have arrived
  // would test a partial list.
  ASSERT_TRUE(WaitFor([&] { return files->rowCount(root) == 4; }));
  QStringList listed;
  for (int row = 0; row < files->rowCount(root); ++row) {
    // The model holds every entry here and the dialog's proxy does the filtering: a row it hides
    // maps to an invalid index.
    const QModelIndex shown = dialog->proxyModel()->mapFromSource(files->index(row, 0, root));
    if (shown.isValid()) listed << files->fileName(files->index(row, 0, root));
  }
  listed.sort();
  EXPECT_EQ(listed, QStringList({"chromium", "folder"}));
  const auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_TRUE(types);
  EXPECT_EQ(types->currentText(), "Browsers (*.EXE)");
  EXPECT_EQ(dialog->windowTitle(), "Please Locate Your Netscape Browser");
}

TEST(FileDialogs, BookmarkFilesMatchInAnyCaseUnderTheProgramsOwnLabel) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("folder"));
  for (const char* name : {"bookmarks.html", "OLD.HTM", "notes.txt", "page.htmx"})
    WriteFileBytes(dir.filePath(name), "x");
  TFileDialogSpec spec = ImportOpenDialog();
  spec.InitialDir = dir.path();
  const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(spec, QFileDialog::AcceptOpen);
  auto* files = dialog->findChild<QFileSystemModel*>();
  ASSERT_TRUE(files);
  const QModelIndex root = files->index(dir.path());
  // Five entries exist, but here the model itself filters by name, so "notes.txt" and "page.htmx"
  // never count and three remain.
  ASSERT_TRUE(WaitFor([&] { return files->rowCount(root) == 3; }));
  QStringList listed;
  for (int row = 0; row < files->rowCount(root); ++row) listed << files->fileName(files->index(row, 0, root));
  listed.sort();
  // The sort is case-sensitive, which puts capitals first.
  EXPECT_EQ(listed, QStringList({"OLD.HTM", "bookmarks.html", "folder"}));
  EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
  EXPECT_EQ(dialog->findChild<QComboBox*>("fileTypeCombo")->currentText(), "HTML web pages (*.htm)");
}

// What the box up at the moment shows; it is then closed as a click on OK would.
struct TShownBox {
  QString Text;
  Qt::TextFormat Format = Qt::AutoText;
  int Width = 0;
};

TShownBox ShownInformation(const QString& Text) {
  TShownBox shown;
  // Queued before the box opens, this runs inside the box's own event loop. Capturing by reference
  // works because Information returns only after the box has closed.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // The format is read from the label inside the box, as that is what draws the text.
    shown = {box->text(), box->findChild<QLabel*>("qt_msgbox_label")->textFormat(), box->width()};
    box->accept();
  });
  TWidgetDialogs().Information(Text);
  return shown;
}

TEST(WidgetDialogs, ABoxShowsItsTextAsItStandsAndLeavesItsCaptionRoom) {
  const QString text = "Item \"Page <b> &amp; <img src=x>\" has changed.";
  const TShownBox changed = ShownInformation(text);
  EXPECT_EQ(changed.Text, text);
  EXPECT_EQ(changed.Format, Qt::PlainText);
  // A text this short would make a narrow box, so the width must come from a minimum.
  EXPECT_GE(ShownInformation("Text not found").Width, 260);
}

}  // namespace
