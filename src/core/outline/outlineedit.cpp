// Creating, moving and deleting lines of the outline.
#include <algorithm>

#include "app/dialogs.h"
#include "app/messages.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "cache/keptcopies.h"
#include "outline/outlinecommands.h"
#include "outline/outlinedocument.h"
#include "outline/outlinestatus.h"

// The folder stays where Add puts it, last among the selected line's siblings, and the selection
// does not move to it. The raw pointer is taken first because ownership passes to the tree, while
// the edit request still needs the item.
void TOutlineCommands::NewFolder() {
  Document.SetModified(true);
  auto folder = std::make_unique<TmyFolderItem>(&Status);
  DrawCacheID(folder.get());
  folder->Title = QStringLiteral("Untitled");
  TmyOutlineItem* item = folder.get();
  Outline1.Add(Outline1.SelectedItem(), item->Title, std::move(folder));
  emit EditRequested(item);
}

// Unlike a folder, a page is moved from the end of the siblings to just below the selected line
// and becomes the selection before its editing is requested.
void TOutlineCommands::NewPage() {
  Document.SetModified(true);
  const int selected = Outline1.SelectedItem();
  auto page = std::make_unique<TmyKestrineItem>(&Status);
  DrawCacheID(page.get());
  page->Title = QStringLiteral("Untitled");
  TmyOutlineItem* item = page.get();
  const int added = Outline1.Add(selected, item->Title, std::move(page));
  PlaceNewItem(selected, added, item);
  emit EditRequested(item);
}

void TOutlineCommands::AddGrabbedItem(const QString& Title, const QString& Path) {
  Guarded("ERROR - could not create item that was grabbed.", [&] {
    const int selected = Outline1.ItemCount() > 0 ? Outline1.SelectedItem() : 0;
    std::unique_ptr<TmyKestrineItem> page;
    // The item comes before its line, so a failed creation leaves no line without an item.
    if (!Guarded("ERROR - while creating kestrine item.", [&] {
          page = std::make_unique<TmyKestrineItem>(&Status);
          DrawCacheID(page.get());
        }))
      return;
    page->Title = Title;
    page->Path = Path;
    TmyOutlineItem* item = page.get();
    const int added = Outline1.Add(selected, Title, std::move(page));
    // Guarded on its own, so that a failure to place the line does not skip the steps below: the
    // page is already in the tree and the document has changed.
    Guarded(QString(), [&] { PlaceNewItem(selected, added, item); });
    Document.SetModified(true);
    Status.SetCaption("Added item for \"" + Title + "\".");
    // The new line is the selection now, and the status line tells of it, not of the line before.
    DescribeSelection();
  });
}

void TOutlineCommands::PlaceNewItem(int Selected, int NewIndex, TmyOutlineItem* Item) {
  if (NewIndex == Selected + 1) {
    Outline1.SetSelectedItem(NewIndex);
    return;
  }
  Outline1.MoveTo(NewIndex, Selected + 1, TMoveMode::Insert);
  const TmyOutlineItem* selectedItem = Selected > 0 ? Outline1.Data(Selected) : nullptr;
  // The new line may have become a child of this folder and would be hidden if the folder stayed
  // collapsed.
  if (selectedItem && selectedItem->IsFolder && !Outline1.Expanded(Selected)) Outline1.Expand(Selected);
  // The move changed the line's index, so it is looked up by its item.
  for (int k = std::max(Selected, 1); k <= Outline1.ItemCount(); ++k) {
    if (Outline1.Data(k) == Item) {
      Outline1.SetSelectedItem(k);
      return;
    }
  }
}

// A top-level line has no parent to leave, so nothing happens and the document is not marked as
// modified.
void TOutlineCommands::MoveOut() {
  Guarded("ERROR - Improper outline promote operation.", [&] {
    const int selected = Outline1.SelectedItem();
    if (selected <= 0 || Outline1.Level(selected) <= 1) return;
    Outline1.LevelMinusOne(selected);
    Document.SetModified(true);
  });
}

// The nearest earlier line at the same level takes the selected line as its last child, but only
// if it is a folder.
void TOutlineCommands::MoveIn() {
  Guarded("ERROR - Improper outline demote operation.", [&] {
    const int selected = Outline1.SelectedItem();
    if (selected <= 1) return;
    const int target = FindPrevSameLevel(selected);
    if (target == -1 || !Outline1.Data(target) || !Outline1.Data(target)->IsFolder) return;
    Outline1.MoveTo(selected, target, TMoveMode::AddChild);
    Document.SetModified(true);
  });
}

// Insert takes the level of the line it goes before. A first child whose previous visible line is
// its parent therefore leaves the folder and lands just above it.
void TOutlineCommands::MoveUp() {
  Guarded("ERROR - Improper outline up operation.", [&] {
    const int selected = Outline1.SelectedItem();
    if (selected <= 0) return;
    const int target = FindPrevVisible(selected);
    if (target == -1) return;
    Outline1.MoveTo(selected, target, TMoveMode::Insert);
    Document.SetModified(true);
  });
}

void TOutlineCommands::MoveDown() {
  Guarded("ERROR - Improper outline down operation.", [&] {
    const int selected = Outline1.SelectedItem();
    if (selected <= 0) return;
    const int target = FindNextVisible(selected);
    if (target == -1) return;
    Outline1.MoveTo(target, selected, TMoveMode::Insert);
    Document.SetModified(true);
  });
}

int TOutlineCommands::FindPrevSameLevel(int Index) const {
  const int level = Outline1.Level(Index);
  for (int k = Index - 1; k >= 1; --k)
    if (Outline1.Level(k) == level) return k;
  return -1;
}

int TOutlineCommands::FindPrevVisible(int Index) const {
  const std::vector<int>& visible = Outline1.VisibleLines();
  const auto after = std::lower_bound(visible.begin(), visible.end(), Index);
  return after == visible.begin() ? -1 : *(after - 1);
}

int TOutlineCommands::FindNextVisible(int Index) const {
  const std::vector<int>& visible = Outline1.VisibleLines();
  const auto next = std::upper_bound(visible.begin(), visible.end(), Index);
  return next == visible.end() ? -1 : *next;
}

// A deleted item leaves the scheduler's queue and lists as it is freed (TOutlineStatus::ItemDestroyed).
void TOutlineCommands::DeleteSelected() {
  const int selected = Outline1.SelectedItem();
  if (selected <= 0) return;
  Guarded("Error while trying to delete outline item(s)", [&] {
    Status.SetCaption(QString());
    TmyOutlineItem* item = Outline1.Data(selected);
    if (!item) throw std::runtime_error("no item on the selected line");
    if (item->IsFolder) {
      if (Settings.DeleteFolderConfirm &&
          Dialogs().ConfirmOkCancel("Are you sure you want to delete this folder?", "Delete") != TAnswer::Ok)
        return;
      THourGlass hourGlass;
      // Frees the items but leaves their lines, so the selected index is still valid for the
      // Delete that removes the whole subtree.
      DeleteFolderItems(selected);
      Outline1.Delete(selected);
      return;
    }
    if (Settings.DeleteItemConfirm &&
        Dialogs().ConfirmOkCancel("Are you sure you want to delete that item?", "Delete") != TAnswer::Ok)
      return;
    if (item->EditWindowOpen) {
      ReportMessage("Cannot delete this item because it is being edited.");
      emit EditDialogRaiseRequested(item);
      return;
    }
    // The status line must not go on describing a freed item.
    if (Status.StatusItem == item) Status.StatusItem = nullptr;
    // Must come before Delete, which frees the item that CacheID is read from.
    DropKeptCopies(item->CacheID);
    Outline1.Delete(selected);
  });
}

// Walks the folder and the deeper lines after it. No line is removed here, so indexes and levels
// hold throughout the loop. A line without an item is reported and the rest are still handled.
void TOutlineCommands::DeleteFolderItems(int Index) {
  const int level = Outline1.Level(Index);
  for (int k = Index; k == Index || (k <= Outline1.ItemCount() && Outline1.Level(k) > level); ++k) {
    TmyOutlineItem* item = Outline1.Data(k);
    if (!item) {
      ReportMessage(k == Index ? "ERROR - nil object in delete" : "ERROR - nil object in delete loop");
      continue;
    }
    if (Status.StatusItem == item) Status.StatusItem = nullptr;
    DropKeptCopies(item->CacheID);
    // The item leaves its line before it is destroyed, so the tree no longer refers to it while
    // its destructor runs.
    Outline1.TakeData(k).reset();
  }
}
