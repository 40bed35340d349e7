// "Load item into browser" and the popup's "Load into Browser".
#include "app/dialogs.h"
#include "app/messages.h"
#include "outline/outlinecommands.h"
#include "outline/outlinetree.h"

void TOutlineCommands::SendSelectedToBrowser() {
  const int selected = Outline1.SelectedItem();
  if (selected == 0) {
    ReportMessage("You must select an item in the outline before your browser can load it.");
    return;
  }
  THourGlass hourGlass;
  // A folder goes too, with its empty path, as the button always did.
  if (TmyOutlineItem* item = Outline1.Data(selected)) emit SendToBrowserRequested(item);
}

void TOutlineCommands::SendPopupItemToBrowser() {
  if (PopupItemIndex <= 0 || PopupItemIndex > Outline1.ItemCount()) return;
  if (TmyOutlineItem* item = Outline1.Data(PopupItemIndex)) emit SendToBrowserRequested(item);
}

QString TOutlineCommands::SelectedPageAddress() const {
  const int selected = Outline1.SelectedItem();
  const TmyOutlineItem* item =
      selected > 0 && selected <= Outline1.ItemCount() ? Outline1.Data(selected) : nullptr;
  return item && !item->IsFolder ? item->Path : QString();
}
