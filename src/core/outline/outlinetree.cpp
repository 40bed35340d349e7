/*
 * Keeps the tree as a flat list in tree order, with the structure given by levels alone: a parent
 * is the nearest earlier line of a lower level, and a subtree is the run of deeper lines after its
 * head. MoveTo and LevelMinusOne work out a target position and leave the shifting to MoveBlock.
 * Changes of structure or expansion end in Changed(), whose new revision makes VisibleLines()
 * rebuild its list at the next call.
 */
#include "outline/outlinetree.h"

#include <algorithm>
#include <climits>

// Clear calls OnChange if it is set, so whatever that function uses must still exist when the tree
// goes.
TOutlineTree::~TOutlineTree() {
  Clear();
}

void TOutlineTree::Changed() {
  // Raised before OnChange, so a view that asks for VisibleLines() from there gets the new list.
  ++FRevision;
  if (OnChange) OnChange();
}

int TOutlineTree::Parent(int Index) const {
  const int level = Level(Index);
  for (int k = Index - 1; k >= 1; --k)
    if (Level(k) < level) return k;
  return 0;
}

bool TOutlineTree::IsVisible(int Index) const {
  for (int p = Parent(Index); p != 0; p = Parent(p))
    if (!Expanded(p)) return false;
  return true;
}

bool TOutlineTree::HasChildren(int Index) const {
  return Index < ItemCount() && Level(Index + 1) > Level(Index);
}

int TOutlineTree::GetFirstChild(int Index) const {
  return HasChildren(Index) ? Index + 1 : 0;
}

int TOutlineTree::GetLastChild(int Index) const {
  int last = 0;
  const int childLevel = Level(Index) + 1;
  const int end = SubtreeEnd(Index);
  for (int k = Index + 1; k <= end; ++k)
    if (Level(k) == childLevel) last = k;
  return last;
}

int TOutlineTree::SubtreeEnd(int Index) const {
  const int level = Level(Index);
  int end = Index;
  while (end < ItemCount() && Level(end + 1) > level) ++end;
  return end;
}

int TOutlineTree::IndexOf(const TmyOutlineItem* Item) const {
  for (int k = 1; k <= ItemCount(); ++k)
    if (Data(k) == Item) return k;
  return 0;
}

int TOutlineTree::Add(int E, const QString& Text, std::unique_ptr<TmyOutlineItem> Item) {
  auto line = std::make_unique<TLine>();
  line->Text = Text;
  line->Item = std::move(Item);
  int at = ItemCount() + 1;
  if (E > 0 && E <= ItemCount()) {
    line->Level = Level(E);
    // Appending after the last line, the common case while a file loads, needs no search.
    if (E < ItemCount()) {
      const int parent = Parent(E);
      at = parent == 0 ? ItemCount() + 1 : SubtreeEnd(parent) + 1;
    }
  }
  Lines.insert(Lines.begin() + (at - 1), std::move(line));
  // The selection is an index, so a line inserted at or before it pushes it down by one.
  if (Selected >= at) ++Selected;
  Changed();
  return at;
}

void TOutlineTree::LevelPlusOne(int Index) {
  // The line before has a level at least as deep exactly when a previous sibling exists.
  if (Index <= 1 || Level(Index - 1) < Level(Index)) return;
  const int end = SubtreeEnd(Index);
  // Only the levels change. The previous sibling's subtree ends right before this line, so one
  // level deeper already makes it that sibling's last child.
  for (int k = Index; k <= end; ++k) ++Line(k).Level;
  Changed();
}

int TOutlineTree::LevelMinusOne(int Index) {
  if (Level(Index) <= 1) return Index;
  const int parent = Parent(Index);
  return MoveBlock(Index, SubtreeEnd(Index), SubtreeEnd(parent) + 1, -1);
}

int TOutlineTree::MoveTo(int Index, int Dest, TMoveMode Mode) {
  const int end = SubtreeEnd(Index);
  // A line cannot be moved into or next to a part of its own subtree.
  if (Dest >= Index && Dest <= end) return Index;
  int before = 0;
  int level = 0;
  switch (Mode) {
    case TMoveMode::Insert:
      before = Dest;
      level = Level(Dest);
      break;
    case TMoveMode::Add: {
      const int parent = Parent(Dest);
      before = parent == 0 ? ItemCount() + 1 : SubtreeEnd(parent) + 1;
      level = Level(Dest);
      break;
    }
    case TMoveMode::AddChild:
      before = SubtreeEnd(Dest) + 1;
      level = Level(Dest) + 1;
      break;
  }
  return MoveBlock(Index, end, before, level - Level(Index));
}

int TOutlineTree::MoveBlock(int First, int Last, int Before, int LevelDelta) {
  // Rotating moves the pointers and not the lines themselves, so this address still identifies the
  // selected line afterwards. Only the range the rotation touched has to be searched for it.
  const TLine* selected = Selected > 0 ? Lines[static_cast<size_t>(Selected - 1)].get() : nullptr;
  for (int k = First; k <= Last; ++k) Line(k).Level += LevelDelta;
  auto first = Lines.begin() + (First - 1);
  auto last = Lines.begin() + Last;
  auto before = Lines.begin() + (Before - 1);
  int newFirst = First;
  if (Before < First) {
    std::rotate(before, first, last);
    newFirst = Before;
  } else if (Before > Last + 1) {
    std::rotate(first, last, before);
    newFirst = Before - (Last - First + 1);
  }
  if (selected) {
    const int from = std::min(First, newFirst);
    const int to = std::max(Last, newFirst + (Last - First));
    for (int k = from; k <= to; ++k)
      if (Lines[static_cast<size_t>(k - 1)].get() == selected) Selected = k;
  }
  Changed();
  return newFirst;
}

void TOutlineTree::Delete(int Index) {
  const int end = SubtreeEnd(Index);
  const int count = end - Index + 1;
  // The lines leave the tree before their items are destroyed, as in Clear.
  std::vector<std::unique_ptr<TLine>> gone(std::make_move_iterator(Lines.begin() + (Index - 1)),
                                           std::make_move_iterator(Lines.begin() + end));
  Lines.erase(Lines.begin() + (Index - 1), Lines.begin() + end);
  if (Selected > end)
    Selected -= count;
  else if (Selected >= Index)
    Selected = std::min(Index, ItemCount());
  Changed();
  gone.clear();
}

void TOutlineTree::Expand(int Index) {
  Line(Index).Expanded = true;
  Changed();
}

void TOutlineTree::Collapse(int Index) {
  Line(Index).Expanded = false;
  Changed();
}

void TOutlineTree::Clear() {
  // Items may reach the outline while they go (a retrieval under way is stopped), so each leaves the
  // tree before it is destroyed.
  while (!Lines.empty()) {
    std::unique_ptr<TLine> line = std::move(Lines.back());
    Lines.pop_back();
    line.reset();
  }
  Selected = 0;
  Changed();
}

void TOutlineTree::SetSelectedItem(int Index) {
  if (ItemCount() == 0)
    Selected = 0;
  else
    Selected = std::clamp(Index, 1, ItemCount());
  // The visible lines do not depend on the selection, so the revision stays and their list is
  // kept.
  if (OnChange) OnChange();
}

const std::vector<int>& TOutlineTree::VisibleLines() const {
  if (VisibleRevision == FRevision) return Visible;
  Visible.clear();
  int hiddenBelow = INT_MAX;  // lines deeper than this sit inside a collapsed line
  for (int k = 1; k <= ItemCount(); ++k) {
    const int level = Level(k);
    if (level > hiddenBelow) continue;
    hiddenBelow = Expanded(k) ? INT_MAX : level;
    Visible.push_back(k);
  }
  VisibleRevision = FRevision;
  return Visible;
}
