// The window's side of the outline's parts: its controls follow their signals, and its handlers run
// their commands.
#include <QAction>
#include <QLabel>
#include <QToolButton>

#include "browser/renderer.h"
#include "mainwindow/captionpanel.h"
#include "mainwindow/mainform.h"
#include "mainwindow/outlinecontrol.h"
#include "mainwindow/pacedpicture.h"
#include "retrieval/retrieve.h"
#include "retrieval/schedulr.h"
#include "viewers/received.h"

// Meant to run once, after the controls and the owner's parts exist: most connections here are
// plain ones, and a second run would make each slot answer twice.
void TForm1::ConnectParts() {
  TOutlineStatus& status = Owner.Status;
  connect(&status, &TOutlineStatus::CaptionChanged, CaptionPanel, &TCaptionPanel::TextChanged);
  connect(&status, &TOutlineStatus::StatusTextChanged, StatusPanel, &TCaptionPanel::TextChanged);
  connect(&status, &TOutlineStatus::StatusPanelRepaintRequested, StatusPanel, &TCaptionPanel::RepaintNow);
  connect(&status, &TOutlineStatus::StopAllEnabledChanged, StopAllBtn, &QWidget::setEnabled);
  connect(&status, &TOutlineStatus::RotatingImageChanged, this, [this](int Frame) {
    // Frame -1 is the sleeping picture; any other value indexes RotateImages directly, so the
    // sender must keep it within that array.
    const QLabel* source = Frame == -1 ? SleepyImage : RotateImages[Frame];
    RotatingImage->setPixmap(source->pixmap());
  });
  connect(&status, &TOutlineStatus::OutlineRepaintRequested, OutlineControl, &TOutlineControl::Repaint);
  // The form is given as the context of the lambda, so the connection ends when the form is
  // destroyed.
  connect(&status, &TOutlineStatus::DataWindowsRefreshRequested, this,
          [](TmyOutlineItem* Item) { RefreshDataWindows(Item); });
  connect(&status, &TOutlineStatus::CloseRequested, this, &TForm1::ReallyClose);
  // The item leaves the browser link, and its data windows go with it.
  connect(&status, &TOutlineStatus::ItemGoing, this, [this](const TmyOutlineItem* Item) {
    // Within one thread this runs inside the emit, before the sender goes on. A queued connection
    // would deliver the pointer later, when the item may no longer exist.
    BrowserLink.ItemDestroyed(Item);
    FreeDataWindows(Item);
  });
  connect(&Owner.Document, &TOutlineDocument::ModifiedChanged, Save1, &QAction::setEnabled);
  connect(&Owner.Retrieval, &TAutoRetrieval::AutoRetrievalChanged, MnuAutoRetrieval, &QAction::setChecked);
  // Whether an item is overdue depends on automatic retrieval and on the time.
  connect(&Owner.Retrieval, &TAutoRetrieval::AutoRetrievalChanged, this, [this] {
    // The clock marks depend on the switch although no item changed, so the rows must be drawn
    // again as well as the commands told.
    OutlineControl->Repaint();
    Owner.Commands.OverdueMayHaveChanged();
  });
  // The same slot serves the passing of time: the control signals when a line it shows has become
  // overdue since it was drawn.
  connect(OutlineControl, &TOutlineControl::OverdueReached, &Owner.Commands,
          &TOutlineCommands::OverdueMayHaveChanged);
  connect(&Owner.Retrieval, &TAutoRetrieval::RetrieveAllEnabledChanged, UpdateBtn, &QWidget::setEnabled);
  TOutlineCommands& commands = Owner.Commands;
  connect(&commands, &TOutlineCommands::EditRequested, this, &TForm1::EditItem);
  connect(&commands, &TOutlineCommands::ShowRequested, this, &TForm1::ShowItemWindow);
  connect(&commands, &TOutlineCommands::SendToBrowserRequested, this, &TForm1::SendItemToBrowser);
  connect(&commands, &TOutlineCommands::EditDialogRaiseRequested, this, &TForm1::BringEditDialogToFront);
  connect(&commands, &TOutlineCommands::RetrieveNowRequested, this,
          [](TmyOutlineItem* Item) { RetrieveItem(Item, true); });
  // The control only reports the mouse; the handlers below pass each event on to the commands.
  connect(OutlineControl, &TOutlineControl::Clicked, this, &TForm1::Outline1Click);
  connect(OutlineControl, &TOutlineControl::DoubleClicked, this, &TForm1::Outline1DblClick);
  connect(OutlineControl, &TOutlineControl::DraggedOver, this, &TForm1::Outline1DragOver);
  connect(OutlineControl, &TOutlineControl::Dropped, this, &TForm1::Outline1DragDrop);
}

void TForm1::UpdateBtnClick() {
  Owner.Retrieval.RetrieveAll();
}

void TForm1::StopAllBtnClick() {
  Owner.Retrieval.StopAll();
}

void TForm1::MnuAutoRetrievalClick() {
  Owner.Retrieval.SwitchAutoRetrieval();
}

void TForm1::PopupRetrieve1Click() {
  // The popup handlers use the index stored when the menu was asked for, which the control sets
  // before it emits PopupRequested.
  Owner.Retrieval.Retrieve(Owner.Commands.PopupItemIndex);
}

void TForm1::PopupStopRetrieving1Click() {
  Owner.Retrieval.StopRetrieving(Owner.Commands.PopupItemIndex);
}

void TForm1::RetrieveUntilChanged1Click() {
  Owner.Retrieval.RetrieveUntilChanged(Owner.Commands.PopupItemIndex);
}

void TForm1::Outline1Click() {
  Owner.Commands.DescribeSelection();
}

void TForm1::Outline1DblClick() {
  // A folder has already opened or closed by the time this runs, since the control emits the
  // signal afterwards.
  Owner.Commands.OpenSelected();
}

void TForm1::Outline1DragOver(QPoint Point) {
  // The point is in viewport coordinates, so the row walk goes with it to let the commands find
  // the line under it.
  Owner.Commands.DragOver(OutlineControl->RowWalk(), Point);
}

void TForm1::Outline1DragDrop(QPoint Point) {
  // Takes the same row walk as DragOver, so the drop resolves its point by the same rows as the
  // drag did.
  Owner.Commands.Drop(OutlineControl->RowWalk(), Point);
}

void TForm1::NewFolderBtnClick() {
  Owner.Commands.NewFolder();
}

void TForm1::NewItemBtnClick() {
  Owner.Commands.NewPage();
}

void TForm1::OutPromoteBtnClick() {
  Owner.Commands.MoveOut();
}

void TForm1::OutDemoteBtnClick() {
  Owner.Commands.MoveIn();
}

void TForm1::OutUpBtnClick() {
  Owner.Commands.MoveUp();
}

void TForm1::OutDnBtnClick() {
  Owner.Commands.MoveDown();
}

void TForm1::MnuDeleteClick() {
  Owner.Commands.DeleteSelected();
}

void TForm1::NextUnreadItemClick() {
  Owner.Commands.SelectNextUnread();
}

void TForm1::MarkAllReadClick() {
  Owner.Commands.MarkAllRead();
}

void TForm1::SendToBrowserBtnClick() {
  Owner.Commands.SendSelectedToBrowser();
}

void TForm1::PopupSendToBrowser1Click() {
  // Acts on the popup's item, while the button's handler above acts on the selection.
  Owner.Commands.SendPopupItemToBrowser();
}

void TForm1::LogInForRendering1Click() {
  TmyScheduler* scheduler = Owner.Retrieval.Scheduler.get();
  // Without a scheduler there is no renderer to log in with, and the caption stays as it is.
  if (!scheduler) return;
  // A folder or no selection opens a blank page.
  TRenderer& renderer = scheduler->Renderer();
  // When LogIn returns false, neither the caption changes nor is the closing signal connected.
  if (!renderer.LogIn(Owner.Commands.SelectedPageAddress())) return;
  Owner.Status.SetCaption(" " + LogInCaption);
  // The renderer can outlast one login, so this line may meet the same pair again; the unique
  // connection keeps LogInWindowClosed from running once per login. Qt can check this only for
  // member functions, not for a lambda.
  connect(&renderer, &TRenderer::LogInClosed, this, &TForm1::LogInWindowClosed, Qt::UniqueConnection);
}

void TForm1::LogInWindowClosed() {
  Owner.Status.SetCaption(" " + LogInKeptCaption);
}

void TForm1::ForgetLogIns1Click() {
  // The caption confirms the forgetting only when there was a renderer to ask.
  if (TmyScheduler* scheduler = Owner.Retrieval.Scheduler.get()) {
    scheduler->Renderer().ForgetLogIns();
    Owner.Status.SetCaption(" " + ForgottenCaption);
  }
}
