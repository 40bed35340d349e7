#pragma once
// Automatic retrieval over the outline: the interval an item takes from its folders. The pass over the
// lines and the retrieval commands are the outline owner's (outline/outlineowner.h).
class TOutlineTree;

struct TInterval {
  bool Enabled = false;
  int Unit = 0;  // 1 seconds, 2 minutes, 3 hours, 4 days
  int Count = 0;
};

// The interval that the item of line Line takes from its folders, or the global one at the top level.
TInterval ResolveInterval(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn);
