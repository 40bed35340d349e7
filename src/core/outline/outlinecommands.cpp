// The selection: its status line, the keys of the outline and the double-click action.
#include "outline/outlinecommands.h"

#include "app/clock.h"
#include "app/datetime.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/texthelpers.h"
#include "outline/autoretrieval.h"
#include "outline/outlinedocument.h"
#include "outline/outlinestatus.h"
#include "outline/outlineview.h"
#include "retrieval/retrieve.h"

namespace {

// Must match the start of what OverdueText produces, since OverdueMayHaveChanged recognises an
// overdue status line by it.
const QString OverduePrefix = QStringLiteral("Overdue: ");

}  // namespace

TOutlineCommands::TOutlineCommands(TOutlineDocument& ADocument, TOutlineStatus& AStatus,
                                   const TAutoRetrieval& ARetrieval)
    : Document(ADocument), Outline1(ADocument.Outline1), Status(AStatus), Retrieval(ARetrieval) {
  connect(&Retrieval, &TAutoRetrieval::RetrievalFinished, this, &TOutlineCommands::OverdueMayHaveChanged);
}

// Rewrites the line only when the shown and the actual overdue state differ, so a line that stays
// overdue, or stays not overdue, is left alone.
void TOutlineCommands::OverdueMayHaveChanged() {
  const int selected = Outline1.SelectedItem();
  // DescribeSelection sets StatusItem to the page item it wrote about; if the selected line holds
  // another item, the status line is not this item's to update.
  if (selected <= 0 || !Status.StatusItem || Outline1.Data(selected) != Status.StatusItem) return;
  const bool overdue =
      OverdueInterval(Outline1, selected, Retrieval.AutoRetrieval(), Clock().Now()).has_value();
  if (overdue != Status.StatusText().startsWith(OverduePrefix)) DescribeSelection();
}

// The first that applies wins: the item's comment, an empty line for a folder, the overdue text, a
// non-empty retrieval outcome, and last the date of change.
void TOutlineCommands::DescribeSelection() {
  Guarded("Error in mouse click routine.", [&] {
    const int selected = Outline1.SelectedItem();
    if (selected <= 0) {
      Status.SetStatusText(QString());
      return;
    }
    TmyOutlineItem* item = Outline1.Data(selected);
    if (!item) return;
    if (!item->Comment.isEmpty()) {
      Status.SetStatusText(item->Comment);
    } else if (item->IsFolder) {
      Status.SetStatusText(QString());
      Status.StatusItem = nullptr;
    } else {
      const QString address = item->RetrievedFrom.isEmpty() ? item->Path : item->RetrievedFrom;
      // Year 1 in LastChanged is read as not retrieved yet. The overdue text goes out without the
      // address, unlike the other three.
      if (const auto overdue = OverdueInterval(Outline1, selected, Retrieval.AutoRetrieval(), Clock().Now()))
        Status.SetStatusText(OverdueText(*item, *overdue));
      else if (const QString outcome = RetrievalOutcome(item); !outcome.isEmpty())
        Status.SetStatusText(ShortStr(outcome + "    " + address));
      else if (YearOf(item->LastChanged) == 1)
        Status.SetStatusText(ShortStr("(not retrieved)    " + address));
      else
        Status.SetStatusText(
            ShortStr("Last Change: " + DateTimeToText(item->LastChanged) + "    " + address));
      Status.StatusItem = item;
    }
  });
}

void TOutlineCommands::OpenSelected() {
  Guarded("Error in handling double click.", [&] {
    // A drag still under way is cancelled before the action can open something.
    if (OutlineView && OutlineView->Dragging()) OutlineView->CancelDrag();
    const int selected = Outline1.SelectedItem();
    TmyOutlineItem* item = selected > 0 ? Outline1.Data(selected) : nullptr;
    if (!item) {
      ReportMessage("ERROR - tried to display empty outline item");
      return;
    }
    if (item->IsFolder) return;
    Guarded("ERROR in outline double click", [&] {
      // DoubleClick picks the action: 0 shows the item, 1 sends it to the browser, 2 edits it, 3
      // retrieves it at once; another value does nothing.
      switch (Settings.DoubleClick) {
        case 0:
          ShowSelectedItem();
          break;
        case 1:
          emit SendToBrowserRequested(item);
          break;
        case 2:
          EditSelectedItem();
          break;
        case 3:
          emit RetrieveNowRequested(item);
          break;
        default:
          break;
      }
    });
  });
}

void TOutlineCommands::ActivateSelected() {
  const int selected = Outline1.SelectedItem();
  const TmyOutlineItem* item = selected > 0 ? Outline1.Data(selected) : nullptr;
  // With nothing selected there is nothing to open, and no error to report either.
  if (!item) return;
  // What a double click on the line does: a folder opens or closes, a page item takes the set action.
  if (item->IsFolder && Outline1.HasChildren(selected)) {
    if (Outline1.Expanded(selected))
      Outline1.Collapse(selected);
    else
      Outline1.Expand(selected);
  }
  // For a folder this only cancels a drag, as OpenSelected returns before its action.
  OpenSelected();
}

bool TOutlineCommands::HandleKey(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    ActivateSelected();
    return true;
  }
  if (Key != Qt::Key_Left && Key != Qt::Key_Right) return false;
  const int selected = Outline1.SelectedItem();
  const TmyOutlineItem* item = selected > 0 ? Outline1.Data(selected) : nullptr;
  // On a page item, or with no selection, the arrows do nothing but still count as handled.
  if (!item || !item->IsFolder) return true;
  if (Key == Qt::Key_Left) {
    if (Outline1.Expanded(selected)) {
      Outline1.Collapse(selected);
    } else if (selected != 1) {
      // A closed folder passes the selection to its nearest visible ancestor; a parent of 0 ends
      // the walk and leaves the selection unchanged.
      for (int parent = Outline1.Parent(selected); parent != 0; parent = Outline1.Parent(parent)) {
        if (Outline1.IsVisible(parent)) {
          Outline1.SetSelectedItem(parent);
          break;
        }
      }
    }
  } else if (!Outline1.Expanded(selected)) {
    Outline1.Expand(selected);
  } else if (selected != Outline1.ItemCount()) {
    // Lines are numbered in tree order, so the line after an open folder with children is its
    // first child.
    Outline1.SetSelectedItem(selected + 1);
  }
  return true;
}

void TOutlineCommands::PopupAt(int Index) {
  // Stored even when 0, so that SendPopupItemToBrowser turns away a click beside the rows instead
  // of using an earlier line.
  PopupItemIndex = Index;
  // A click beside every row leaves the selection where it was.
  if (Index > 0) Outline1.SetSelectedItem(Index);
}

// No selection is passed over silently; only a selected line without an item is reported.
void TOutlineCommands::EditSelectedItem() {
  const int selected = Outline1.SelectedItem();
  if (selected <= 0) return;
  if (TmyOutlineItem* item = Outline1.Data(selected))
    emit EditRequested(item);
  else
    ReportMessage("ERROR - selected item does not point to an object!");
}

// Treats a missing selection or item as EditSelectedItem does; showing the item is left to the
// receiver of ShowRequested.
void TOutlineCommands::ShowSelectedItem() {
  const int selected = Outline1.SelectedItem();
  if (selected <= 0) return;
  if (TmyOutlineItem* item = Outline1.Data(selected))
    emit ShowRequested(item);
  else
    ReportMessage("ERROR - selected item does not point to an object!");
}
