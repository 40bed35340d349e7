// The user's work on the outline: selection texts, keys, creating, moving, deleting and dragging lines.
#include <algorithm>

#include "app/datetime.h"
#include "app/dialogs.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/texthelpers.h"
#include "cache/cacheindex.h"
#include "cache/keptcopies.h"
#include "outline/outlineowner.h"
#include "outline/outlinerows.h"
#include "outline/outlineview.h"
#include "retrieval/retrieve.h"

namespace {

// Where a drag or drop point stands among the rows.
struct TDropPoint {
  QPoint Clamped;  // never closer than 2 pixels to the top left corner
  int Target = 0;  // the line under the clamped point
  int Half = 0;
  bool InLastRow = false;  // also true below the last row
};

TDropPoint LocateDropPoint(const TOutlineRows& Rows, QPoint Point) {
  TDropPoint p;
  p.Clamped = QPoint(std::max(Point.x(), 2), std::max(Point.y(), 2));
  p.Target = Rows.ItemAtPoint(p.Clamped);
  p.Half = Rows.ItemHeight() / 2;
  p.InLastRow = Rows.ItemAtPoint(p.Clamped + QPoint(0, Rows.ItemHeight() + 2)) == p.Target;
  return p;
}

// The bottom pixel row of the target's row, found by stepping up from Start until another line shows.
int BottomOfTarget(const TOutlineRows& Rows, QPoint Start, int Target) {
  for (int i = 1; i <= 1999; ++i)
    if (Rows.ItemAtPoint(QPoint(Start.x(), Start.y() - i)) != Target)
      return Start.y() - i + Rows.ItemHeight();
  return Start.y() + Rows.ItemHeight();
}

bool UpperHalf(const TOutlineRows& Rows, const TDropPoint& P, int Y, int Bottom) {
  if (P.InLastRow) return Bottom - P.Half > Y;
  return Rows.ItemAtPoint(P.Clamped + QPoint(0, P.Half)) == P.Target;
}

}  // namespace

void TOutlineOwner::Outline1Click() {
  Guarded("Error in mouse click routine.", [&] {
    const int selected = Outline1.SelectedItem();
    if (selected <= 0) {
      SetStatusText(QString());
      return;
    }
    TmyOutlineItem* item = Outline1.Data(selected);
    if (!item) return;
    if (!item->Comment.isEmpty()) {
      SetStatusText(item->Comment);
    } else if (item->IsFolder) {
      SetStatusText(QString());
      StatusItem = nullptr;
    } else {
      const QString address = item->RetrievedFrom.isEmpty() ? item->Path : item->RetrievedFrom;
      if (const QString outcome = RetrievalOutcome(item); !outcome.isEmpty())
        SetStatusText(ShortStr(outcome + "    " + address));
      else if (YearOf(item->LastChanged) == 1)
        SetStatusText(ShortStr("(not retrieved)    " + address));
      else
        SetStatusText(ShortStr("Last Change: " + DateTimeToText(item->LastChanged) + "    " + address));
      StatusItem = item;
    }
  });
}

void TOutlineOwner::RetrieveItemNow(TmyOutlineItem* Item) {
  RetrieveItem(Item, true);
}

void TOutlineOwner::Outline1DblClick() {
  Guarded("Error in handling double click.", [&] {
    if (OutlineView && OutlineView->Dragging()) OutlineView->CancelDrag();
    const int selected = Outline1.SelectedItem();
    TmyOutlineItem* item = selected > 0 ? Outline1.Data(selected) : nullptr;
    if (!item) {
      ReportMessage("ERROR - tried to display empty outline item");
      return;
    }
    if (item->IsFolder) return;
    Guarded("ERROR in outline double click", [&] {
      switch (Settings.DoubleClick) {
        case 0:
          ShowSelectedItem();
          break;
        case 1:
          SendItemToBrowser(item);
          break;
        case 2:
          EditSelectedItem();
          break;
        case 3:
          RetrieveItemNow(item);
          break;
        default:
          break;
      }
    });
  });
}

void TOutlineOwner::EnterPressed() {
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
  Outline1DblClick();
}

bool TOutlineOwner::Outline1KeyDown(int Key) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    EnterPressed();
    return true;
  }
  if (Key != Qt::Key_Left && Key != Qt::Key_Right) return false;
  const int selected = Outline1.SelectedItem();
  const TmyOutlineItem* item = selected > 0 ? Outline1.Data(selected) : nullptr;
  if (!item || !item->IsFolder) return true;
  if (Key == Qt::Key_Left) {
    if (Outline1.Expanded(selected)) {
      Outline1.Collapse(selected);
    } else if (selected != 1) {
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
    Outline1.SetSelectedItem(selected + 1);
  }
  return true;
}

void TOutlineOwner::Outline1MouseDown(Qt::MouseButton Button, int Index) {
  if (Button != Qt::RightButton) return;
  PopupItemIndex = Index;
  // A click beside every row leaves the selection where it was.
  if (Index > 0) Outline1.SetSelectedItem(Index);
}

void TOutlineOwner::Outline1MouseUp() {
  Guarded("Error in outline mouse-up routine.", [&] {
    if (OutlineView && DropLinePos != -1) OutlineView->DrawHilighting(false);
    DropLinePos = -1;
    if (OutlineView && OutlineView->Dragging()) OutlineView->CancelDrag();
  });
}

int TOutlineOwner::BottomDragPosition(const TOutlineRows& Rows, QPoint Point) {
  int bottom = Point.y() + Rows.ItemHeight();
  Guarded("Error in BottomDragPosition",
          [&] { bottom = BottomOfTarget(Rows, Point, LocateDropPoint(Rows, Point).Target); });
  return bottom;
}

int TOutlineOwner::BottomDropPosition(const TOutlineRows& Rows, QPoint Point) {
  const TDropPoint p = LocateDropPoint(Rows, Point);
  int bottom = p.Clamped.y() + Rows.ItemHeight();
  Guarded("Error in BottomDropPosition", [&] { bottom = BottomOfTarget(Rows, p.Clamped, p.Target); });
  return bottom;
}

int TOutlineOwner::UpdateLastDragPosition(const TOutlineRows& Rows, QPoint Point, bool UpperHalf) {
  const TDropPoint p = LocateDropPoint(Rows, Point);
  const int y = p.Clamped.y();
  int position = y;
  Guarded("Error in UpdateLastDragPosition", [&] {
    if (y < p.Half) {
      position = 0;
      return;
    }
    for (int i = 1; i <= Rows.ItemHeight() - 1; ++i) {
      const int probe = UpperHalf ? y - i : y + i;
      if (Rows.ItemAtPoint(QPoint(p.Clamped.x(), probe)) != p.Target) {
        position = UpperHalf ? probe + 1 : probe;
        return;
      }
    }
  });
  return position;
}

void TOutlineOwner::Outline1DragOver(const TOutlineRows& Rows, QPoint Point) {
  Guarded("Error in drag-over routine.", [&] {
    const TDropPoint p = LocateDropPoint(Rows, Point);
    int position = 0;
    if (p.InLastRow) {
      const int bottom = BottomDragPosition(Rows, Point);
      position = UpperHalf(Rows, p, Point.y(), bottom) ? bottom - Rows.ItemHeight() + 1 : bottom;
    } else {
      position = UpdateLastDragPosition(Rows, Point, UpperHalf(Rows, p, Point.y(), 0));
    }
    const qint32 previous = DropLinePos;
    // The line is first drawn at the first change of position; until then only the position is kept.
    if (position != previous && previous != -1 && OutlineView) {
      OutlineView->DrawHilighting(false);
      DropLinePos = position;
      OutlineView->DrawHilighting(true);
    }
    DropLinePos = position;
    Guarded("error 25243", [&] {
      if (!Outline1.Data(p.Target)) SetStatusText("ERROR - nil item in dragging");
    });
  });
}

void TOutlineOwner::Outline1DragDrop(const TOutlineRows& Rows, QPoint Point) {
  Guarded("Error somewhere in outline drop.", [&] {
    if (OutlineView && DropLinePos != -1) OutlineView->DrawHilighting(false);
    DropLinePos = -1;
    const TDropPoint p = LocateDropPoint(Rows, Point);
    bool upper = false;
    int destination = 0;
    Guarded("Error dragging", [&] {
      const int bottom = p.InLastRow ? BottomDropPosition(Rows, Point) : 0;
      upper = UpperHalf(Rows, p, Point.y(), bottom);
      destination = upper ? p.Target : p.Target + 1;
    });
    const int selected = Outline1.SelectedItem();
    if (destination == 1) {
      if (selected > 0) {
        Outline1.MoveTo(selected, 1, TMoveMode::Insert);
        SetModified(true);
      }
      return;
    }
    if (destination <= 0) return;
    SetModified(true);
    if (p.InLastRow && !upper) {
      Guarded("Error moving outline item. code AA442", [&] {
        const bool folder = Outline1.Data(p.Target) && Outline1.Data(p.Target)->IsFolder;
        Outline1.MoveTo(selected, p.Target, folder ? TMoveMode::AddChild : TMoveMode::Add);
      });
    } else if (Outline1.Data(destination - 1) && Outline1.Data(destination - 1)->IsFolder) {
      Guarded("Error in dropping in folder",
              [&] { Outline1.MoveTo(selected, destination - 1, TMoveMode::AddChild); });
    } else {
      Guarded("Error in dropping next to item",
              [&] { Outline1.MoveTo(selected, destination, TMoveMode::Insert); });
    }
  });
}

void TOutlineOwner::NewFolderBtnClick() {
  SetModified(true);
  auto folder = std::make_unique<TmyFolderItem>(this);
  DrawCacheID(folder.get());
  folder->Title = QStringLiteral("Untitled");
  TmyOutlineItem* item = folder.get();
  Outline1.Add(Outline1.SelectedItem(), item->Title, std::move(folder));
  EditItem(item);
}

void TOutlineOwner::NewItemBtnClick() {
  SetModified(true);
  const int selected = Outline1.SelectedItem();
  auto page = std::make_unique<TmyKestrineItem>(this);
  DrawCacheID(page.get());
  page->Title = QStringLiteral("Untitled");
  TmyOutlineItem* item = page.get();
  const int added = Outline1.Add(selected, item->Title, std::move(page));
  PlaceNewItem(selected, added, item);
  EditItem(item);
}

void TOutlineOwner::AddGrabbedItem(const QString& Title, const QString& Path) {
  Guarded("ERROR - could not create item that was grabbed.", [&] {
    const int selected = Outline1.ItemCount() > 0 ? Outline1.SelectedItem() : 0;
    std::unique_ptr<TmyKestrineItem> page;
    // The item comes before its line, so a failed creation leaves no line without an item.
    if (!Guarded("ERROR - while creating kestrine item.", [&] {
          page = std::make_unique<TmyKestrineItem>(this);
          DrawCacheID(page.get());
        }))
      return;
    page->Title = Title;
    page->Path = Path;
    TmyOutlineItem* item = page.get();
    const int added = Outline1.Add(selected, Title, std::move(page));
    Guarded(QString(), [&] { PlaceNewItem(selected, added, item); });
    SetModified(true);
    SetCaption("Added item for \"" + Title + "\".");
  });
}

void TOutlineOwner::PlaceNewItem(int Selected, int NewIndex, TmyOutlineItem* Item) {
  if (NewIndex == Selected + 1) {
    Outline1.SetSelectedItem(NewIndex);
    return;
  }
  Outline1.MoveTo(NewIndex, Selected + 1, TMoveMode::Insert);
  const TmyOutlineItem* selectedItem = Selected > 0 ? Outline1.Data(Selected) : nullptr;
  if (selectedItem && selectedItem->IsFolder && !Outline1.Expanded(Selected)) Outline1.Expand(Selected);
  for (int k = std::max(Selected, 1); k <= Outline1.ItemCount(); ++k) {
    if (Outline1.Data(k) == Item) {
      Outline1.SetSelectedItem(k);
      return;
    }
  }
}

void TOutlineOwner::OutPromoteBtnClick() {
  Guarded("ERROR - Improper outline promote operation.", [&] {
    const int selected = Outline1.SelectedItem();
    if (selected <= 0 || Outline1.Level(selected) <= 1) return;
    Outline1.LevelMinusOne(selected);
    SetModified(true);
  });
}

void TOutlineOwner::OutDemoteBtnClick() {
  Guarded("ERROR - Improper outline demote operation.", [&] {
    const int selected = Outline1.SelectedItem();
    if (selected <= 1) return;
    const int target = FindPrevSameLevel(selected);
    if (target == -1 || !Outline1.Data(target) || !Outline1.Data(target)->IsFolder) return;
    Outline1.MoveTo(selected, target, TMoveMode::AddChild);
    SetModified(true);
  });
}

void TOutlineOwner::OutUpBtnClick() {
  Guarded("ERROR - Improper outline up operation.", [&] {
    const int selected = Outline1.SelectedItem();
    if (selected <= 0) return;
    const int target = FindPrevVisible(selected);
    if (target == -1) return;
    Outline1.MoveTo(selected, target, TMoveMode::Insert);
    SetModified(true);
  });
}

void TOutlineOwner::OutDnBtnClick() {
  Guarded("ERROR - Improper outline down operation.", [&] {
    const int selected = Outline1.SelectedItem();
    if (selected <= 0) return;
    const int target = FindNextVisible(selected);
    if (target == -1) return;
    Outline1.MoveTo(target, selected, TMoveMode::Insert);
    SetModified(true);
  });
}

int TOutlineOwner::FindPrevSameLevel(int Index) const {
  const int level = Outline1.Level(Index);
  for (int k = Index - 1; k >= 1; --k)
    if (Outline1.Level(k) == level) return k;
  return -1;
}

int TOutlineOwner::FindPrevVisible(int Index) const {
  const std::vector<int>& visible = Outline1.VisibleLines();
  const auto after = std::lower_bound(visible.begin(), visible.end(), Index);
  return after == visible.begin() ? -1 : *(after - 1);
}

int TOutlineOwner::FindNextVisible(int Index) const {
  const std::vector<int>& visible = Outline1.VisibleLines();
  const auto next = std::upper_bound(visible.begin(), visible.end(), Index);
  return next == visible.end() ? -1 : *next;
}

void TOutlineOwner::MnuDeleteClick() {
  const int selected = Outline1.SelectedItem();
  if (selected <= 0) return;
  Guarded("Error while trying to delete outline item(s)", [&] {
    SetCaption(QString());
    TmyOutlineItem* item = Outline1.Data(selected);
    if (!item) throw std::runtime_error("no item on the selected line");
    if (item->IsFolder) {
      if (Settings.DeleteFolderConfirm &&
          Dialogs().ConfirmOkCancel("Are you sure you want to delete this folder?", "Delete") != TAnswer::Ok)
        return;
      THourGlass hourGlass;
      DeleteFolderItems(selected);
      Outline1.Delete(selected);
      return;
    }
    if (Settings.DeleteItemConfirm &&
        Dialogs().ConfirmOkCancel("Are you sure you want to delete that item?", "Delete") != TAnswer::Ok)
      return;
    if (item->EditWindowOpen) {
      ReportMessage("Cannot delete this item because it is being edited.");
      BringEditDialogToFront(item);
      return;
    }
    RemoveFromRetrievalQueue(item);
    // The status line must not go on describing a freed item.
    if (StatusItem == item) StatusItem = nullptr;
    DropKeptCopies(item->CacheID);
    Outline1.Delete(selected);
  });
}

void TOutlineOwner::DeleteFolderItems(int Index) {
  const int level = Outline1.Level(Index);
  for (int k = Index; k == Index || (k <= Outline1.ItemCount() && Outline1.Level(k) > level); ++k) {
    TmyOutlineItem* item = Outline1.Data(k);
    if (!item) {
      ReportMessage(k == Index ? "ERROR - nil object in delete" : "ERROR - nil object in delete loop");
      continue;
    }
    RemoveFromRetrievalQueue(item);
    if (StatusItem == item) StatusItem = nullptr;
    DropKeptCopies(item->CacheID);
    Outline1.TakeData(k).reset();
  }
}

void TOutlineOwner::EditSelectedItem() {
  const int selected = Outline1.SelectedItem();
  if (selected <= 0) return;
  if (TmyOutlineItem* item = Outline1.Data(selected))
    EditItem(item);
  else
    ReportMessage("ERROR - selected item does not point to an object!");
}

void TOutlineOwner::ShowSelectedItem() {
  const int selected = Outline1.SelectedItem();
  if (selected <= 0) return;
  if (TmyOutlineItem* item = Outline1.Data(selected))
    ShowItemWindow(item);
  else
    ReportMessage("ERROR - selected item does not point to an object!");
}

void TOutlineOwner::SendToBrowserBtnClick() {
  const int selected = Outline1.SelectedItem();
  if (selected == 0) {
    ReportMessage("You must select an item in the outline before your browser can load it.");
    return;
  }
  THourGlass hourGlass;
  // A folder goes too, with its empty path, as the button always did.
  if (TmyOutlineItem* item = Outline1.Data(selected)) SendItemToBrowser(item);
}

void TOutlineOwner::PopupSendToBrowser1Click() {
  if (PopupItemIndex <= 0 || PopupItemIndex > Outline1.ItemCount()) return;
  if (TmyOutlineItem* item = Outline1.Data(PopupItemIndex)) SendItemToBrowser(item);
}
