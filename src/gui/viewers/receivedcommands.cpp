// The commands of the received data window: its buttons, its find dialog and its keys.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <algorithm>

#include "app/dialogs.h"
#include "model/kestitem.h"
#include "outline/outlineowner.h"
#include "viewers/finddialog.h"
#include "viewers/gifpicture.h"
#include "viewers/received.h"
#include "views/gifzoom.h"

namespace {

// Both ends are clamped to the last cursor position, because a cursor ignores a position past the
// end of the document. The document also counts its closing paragraph mark, hence the minus one:
// "abc" counts 4, so last is 3, and Start 2 with Length 5 selects just the "c". In an empty memo
// both ends are 0.
void SelectInMemo(QPlainTextEdit* Memo, int Start, int Length) {
  const int last = Memo->document()->characterCount() - 1;
  QTextCursor cursor(Memo->document());
  cursor.setPosition(std::clamp(Start, 0, last));
  cursor.setPosition(std::clamp(Start + Length, 0, last), QTextCursor::KeepAnchor);
  Memo->setTextCursor(cursor);
}

}  // namespace

// Takes the C key with or without modifiers, as long as the picture page is the current one; false
// tells the caller that the key was not used.
bool TReceivedDataForm::FormKeyDown(const QKeyEvent& Key) {
  if (Key.key() != Qt::Key_C || Notebook1->isHidden() || Notebook1->currentIndex() != GifPage) return false;
  THourGlass hourGlass;
  QApplication::clipboard()->setImage(GifImage->Picture());
  return true;
}

// The popup's retrieve command, on the item's line.
void TReceivedDataForm::RetrieveBtnClick() {
  if (!Item || !Owner || !Owner->Retrieval.Retrieve(Owner->Document.Outline1.IndexOf(Item))) return;
  RetrievingShown = true;
  setWindowTitle(WindowCaption());
}

void TReceivedDataForm::EditBtnClick() {
  if (!Item || !Owner) return;
  TBusy busy(*this);
  emit Owner->Commands.EditRequested(Item);
  // Tested again, since the item may have gone while the signal was handled.
  if (Item) ShowItem(Item);
}

void TReceivedDataForm::ViewStyleComboChange() {
  if (Item) ShowItem(Item);
}

void TReceivedDataForm::DataFindBtnClick() {
  FindDialog1->show();
  FindDialog1->raise();
  FindDialog1->activateWindow();
}

// An offset in the plain text serves directly as a cursor position in the memo. An empty search
// text counts as not found.
void TReceivedDataForm::FindDialog1Find() {
  const QString text = Memo1->toPlainText();
  const QString wanted = FindDialog1->FindText();
  FindDialog1->close();
  // From the start every time: a repeated Find finds the same occurrence.
  const qsizetype at = wanted.isEmpty() ? -1 : text.indexOf(wanted, 0, Qt::CaseSensitive);
  if (at < 0) {
    TBusy busy(*this);
    Dialogs().Information("Text not found");
    return;
  }
  Memo1->raise();
  activateWindow();
  Memo1->setFocus();
  SelectInMemo(Memo1, int(at), int(wanted.size()));
}

void TReceivedDataForm::GotoChangeBtnClick() {
  SelectInMemo(Memo1, MemoChangePos, 1);
  Memo1->setFocus();
}

void TReceivedDataForm::GifZoomComboBoxChange() {
  // Scales from the picture's own size, not the widget's present one, so repeated zoom changes do
  // not add up.
  GifImage->resize(GifZoomSize(GifImage->Picture().size(), GifZoomComboBox->currentIndex()));
}

void TReceivedDataForm::ToBrowserBtnClick() {
  if (!Item || !Owner) return;
  TBusy busy(*this);
  THourGlass hourGlass;
  emit Owner->Commands.SendToBrowserRequested(Item);
}

void TReceivedDataForm::CloseBtnClick() {
  // Gives back the count that ShowItemSteps added at the first show.
  if (Item) --Item->ViewerCount;
  close();
}
