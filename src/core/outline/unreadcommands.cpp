#include "cache/cacheindex.h"
#include "outline/outlinecommands.h"
#include "outline/outlinedocument.h"
#include "outline/outlinestatus.h"
#include "outline/unread.h"

void TOutlineCommands::SelectNextUnread() {
  const int next = NextUnreadLine(Outline1, Outline1.SelectedItem());
  if (next == 0) {
    Status.SetStatusText(QStringLiteral("No unread items."));
    return;
  }
  for (int parent = Outline1.Parent(next); parent != 0; parent = Outline1.Parent(parent))
    if (!Outline1.Expanded(parent)) Outline1.Expand(parent);
  Outline1.SetSelectedItem(next);
  DescribeSelection();
}

void TOutlineCommands::MarkAllRead() {
  if (Outline1.ItemCount() == 0) return;
  const int selected = Outline1.SelectedItem();
  const TmyOutlineItem* item = selected > 0 ? Outline1.Data(selected) : nullptr;
  const bool folder = item && item->IsFolder;
  const int first = folder ? selected : 1;
  const int last = folder ? Outline1.SubtreeEnd(selected) : Outline1.ItemCount();
  for (TmyOutlineItem* marked : MarkLinesRead(Outline1, first, last))
    if (Cache) Cache->UpdateCacheIndexItem(marked);
  Status.RepaintOutline();
}
