#pragma once
// The outline's tree of lines. Lines are numbered from 1 in tree order (a parent before its children),
// hidden children of collapsed lines included; 0 means no line. Each line carries its text and the item
// object it owns. A line by index is constant time; every walk over all lines is linear.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "model/kestitem.h"

enum class TMoveMode { Insert, Add, AddChild };

class TOutlineTree {
 public:
  TOutlineTree() = default;
  ~TOutlineTree();
  TOutlineTree(const TOutlineTree&) = delete;
  TOutlineTree& operator=(const TOutlineTree&) = delete;

  int ItemCount() const { return static_cast<int>(Lines.size()); }

  int Level(int Index) const { return Line(Index).Level; }
  int Parent(int Index) const;  // 0 for a top-level line
  bool Expanded(int Index) const { return Line(Index).Expanded; }
  // Every line above it is expanded.
  bool IsVisible(int Index) const;
  bool HasChildren(int Index) const;
  int GetFirstChild(int Index) const;  // 0 when it has none
  int GetLastChild(int Index) const;   // 0 when it has none
  // The last line of the subtree the line heads (the line itself when it has no children).
  int SubtreeEnd(int Index) const;
  const QString& Text(int Index) const { return Line(Index).Text; }
  void SetText(int Index, const QString& Text) { Line(Index).Text = Text; }
  TmyOutlineItem* Data(int Index) const { return Line(Index).Item.get(); }
  void SetData(int Index, std::unique_ptr<TmyOutlineItem> Item) { Line(Index).Item = std::move(Item); }
  std::unique_ptr<TmyOutlineItem> TakeData(int Index) { return std::move(Line(Index).Item); }
  // The line whose item this is, or 0.
  int IndexOf(const TmyOutlineItem* Item) const;

  // A new last child of E's parent (a new last top-level line when E is 0); returns its index.
  int Add(int E, const QString& Text, std::unique_ptr<TmyOutlineItem> Item = nullptr);
  // The line becomes the last child of the line above it at its level; nothing when there is none.
  void LevelPlusOne(int Index);
  // The line leaves its parent and comes right after the parent's subtree; returns its new index.
  int LevelMinusOne(int Index);
  // Moves the line with its subtree relative to Dest; a destination inside the subtree changes nothing.
  // Returns the moved line's new index.
  int MoveTo(int Index, int Dest, TMoveMode Mode);
  // Deletes the line with its subtree and their items.
  void Delete(int Index);
  void Expand(int Index);
  void Collapse(int Index);
  void Clear();

  int SelectedItem() const { return Selected; }
  // 0 while lines exist selects line 1.
  void SetSelectedItem(int Index);

  // The visible lines in order: the one walk that drawing, hit-testing and scrolling share.
  const std::vector<int>& VisibleLines() const;
  // Bumped by every change of structure or expansion, so views know when to lay out again.
  unsigned Revision() const { return FRevision; }
  // Called after every change of structure, expansion or selection, so the control that shows the tree
  // repaints; it must not change the tree.
  std::function<void()> OnChange;

 private:
  struct TLine {
    int Level = 1;
    bool Expanded = false;
    QString Text;
    std::unique_ptr<TmyOutlineItem> Item;
  };

  TLine& Line(int Index) { return *Lines.at(static_cast<size_t>(Index - 1)); }
  const TLine& Line(int Index) const { return *Lines.at(static_cast<size_t>(Index - 1)); }
  void Changed();
  // Moves lines [First, Last] so that they start before line Before (ItemCount() + 1 for the end), adding
  // LevelDelta to their levels; returns the new index of First.
  int MoveBlock(int First, int Last, int Before, int LevelDelta);

  std::vector<std::unique_ptr<TLine>> Lines;
  int Selected = 0;
  unsigned FRevision = 0;
  mutable std::vector<int> Visible;
  mutable unsigned VisibleRevision = ~0u;
};
