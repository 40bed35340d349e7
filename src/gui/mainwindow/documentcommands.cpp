// The main window's document commands: New, Open, Save, Save as, Import and Export, and the
// unsaved-changes rule they share with closing.
#include "app/messages.h"
#include "documents/outlinefiles.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/mainform.h"
#include "retrieval/schedulr.h"

namespace {

const QString DocumentExt = QStringLiteral(".PMO");

}  // namespace

bool TForm1::SaveChangesFirst(const QString& Question) {
  if (!Owner.Document.Modified()) return true;
  switch (Dialogs().ConfirmYesNoCancel(Question)) {
    case TAnswer::Yes:
      return Save1Click() != TSaveResult::Failed;
    case TAnswer::No:
      return true;
    default:
      return false;
  }
}

void TForm1::New1Click() {
  if (!SaveChangesFirst("Do you want to save your changes before closing this file?")) return;
  StartNewFile();
}

void TForm1::StartNewFile() {
  THourGlass hourGlass;
  EraseCurrentItems();
  Owner.Document.SetModified(false);
  Owner.Document.CurrentFileName.clear();
}

void TForm1::Open1Click() {
  if (!SaveChangesFirst("Do you want to save your changes before opening a different file?")) return;
  const QString name = Dialogs().OpenFileName(OpenDialog1());
  if (name.isEmpty()) return;
  OpenDocumentFile(name);
}

void TForm1::OpenDocumentFile(const QString& FileName) {
  if (DocumentExtension(FileName) != DocumentExt) {
    ReportMessage("Can only open Pagemole (.PMO) files or import HTML bookmark (.HTM) files.");
    return;
  }
  THourGlass hourGlass;
  EraseCurrentItems();
  const bool read = ReadDocument(&Owner.Document, FileName);
  Owner.Document.SetModified(false);
  // What could be read of a damaged file stays untitled, so Save cannot write it over the original.
  Owner.Document.CurrentFileName = read ? FileName : QString();
}

TSaveResult TForm1::Save1Click() {
  if (Owner.Document.CurrentFileName.isEmpty()) return SaveAs1Click();
  return WriteCurrentFile();
}

TSaveResult TForm1::SaveAs1Click() {
  const QString name = WithDefaultExtension(Dialogs().SaveFileName(SaveAsDialog()), QStringLiteral("pmo"));
  if (name.isEmpty()) return TSaveResult::Cancelled;
  if (DocumentExtension(name) != DocumentExt) {
    ReportMessage("Can only save as Pagemole (.PMO) files or export HTML bookmark (.HTM) files.");
    // Nothing was written although the user asked for it: closing, New and Open must not go on.
    return TSaveResult::Failed;
  }
  Owner.Document.CurrentFileName = name;
  return WriteCurrentFile();
}

TSaveResult TForm1::WriteCurrentFile() {
  THourGlass hourGlass;
  if (!WriteDocument(&Owner.Document, Owner.Document.CurrentFileName)) return TSaveResult::Failed;
  Owner.Document.SetModified(false);
  return TSaveResult::Written;
}

void TForm1::Import1Click() {
  const QString name = Dialogs().OpenFileName(ImportOpenDialog());
  if (name.isEmpty()) return;
  THourGlass hourGlass;
  ImportBookmarks(&Owner.Document, name);
}

void TForm1::Export1Click() {
  const QString name =
      WithDefaultExtension(Dialogs().SaveFileName(ExportSaveDialog()), QStringLiteral("htm"));
  if (name.isEmpty()) return;
  THourGlass hourGlass;
  ExportBookmarks(&Owner.Document, name);
}

void TForm1::EraseCurrentItems() {
  Guarded("Error while erasing current items.", [&] {
    Owner.Retrieval.StopAll();
    TOutlineTree& outline = Owner.Document.Outline1;
    TmyScheduler* scheduler = Owner.Retrieval.Scheduler.get();
    // The items own their data windows, so freeing them below closes those too.
    for (int line = 1; line <= outline.ItemCount(); ++line)
      if (TmyOutlineItem* item = outline.Data(line); item && scheduler) scheduler->RemoveFromQueue(item);
    Owner.Status.StatusItem = nullptr;
    Owner.Commands.PopupItemIndex = 0;
    outline.Clear();
  });
}
