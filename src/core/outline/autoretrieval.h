#pragma once
// Automatic retrieval: the interval an item is retrieved at, and whether it is due.
#include "app/datetime.h"

class TOutlineTree;

struct TInterval {
  bool Enabled = false;
  int Unit = 0;  // 1 seconds, 2 minutes, 3 hours, 4 days
  int Count = 0;
};

// The interval that the item of line Line takes from its folders, or the global one at the top level.
TInterval ResolveInterval(const TOutlineTree& Outline, int Line, bool AutoRetrievalOn);
// Whole units elapsed since LastRetrieved reach Count; never while the clock lies before it.
bool IsDue(TDateTime LastRetrieved, int Count, int Unit);
