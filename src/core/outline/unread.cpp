#include "outline/unread.h"

bool IsUnread(const TmyOutlineItem* Item) {
  return Item && !Item->IsFolder && Item->LastChanged != Item->LastSeen;
}

int UnreadCount(const TOutlineTree& Tree, int Index) {
  int count = 0;
  const int end = Tree.SubtreeEnd(Index);
  for (int k = Index + 1; k <= end; ++k) count += IsUnread(Tree.Data(k));
  return count;
}

int NextUnreadLine(const TOutlineTree& Tree, int From) {
  const int lines = Tree.ItemCount();
  for (int step = 1; step <= lines; ++step) {
    const int index = (From + step - 1) % lines + 1;
    if (IsUnread(Tree.Data(index))) return index;
  }
  return 0;
}

std::vector<TmyOutlineItem*> MarkLinesRead(const TOutlineTree& Tree, int First, int Last) {
  std::vector<TmyOutlineItem*> marked;
  for (int k = First; k <= Last; ++k) {
    TmyOutlineItem* item = Tree.Data(k);
    if (!IsUnread(item)) continue;
    item->LastSeen = item->LastChanged;
    marked.push_back(item);
  }
  return marked;
}
