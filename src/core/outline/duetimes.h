#pragma once
// The due-time index of automatic retrieval: every page item that retrieves automatically, with its
// interval (its own, its folders' or the global one) and the time that interval runs out. The per-line
// pass examines one line per idle pass, so at a hundred thousand lines it comes back to a line after
// hours; the index finds what is due at once, whatever the outline's size.
#include <map>
#include <unordered_map>
#include <vector>

#include "app/datetime.h"

class TmyOutlineItem;
class TOutlineTree;

// How often an item is retrieved automatically.
struct TInterval {
  bool Enabled = false;
  int Unit = 0;  // 1 seconds, 2 minutes, 3 hours, 4 days
  int Count = 0;
};

class TDueTimes {
 public:
  // Every item of the tree afresh, in one walk from the top that carries the folders' intervals down.
  void Rebuild(const TOutlineTree& Outline, bool AutoRetrievalOn);
  void Clear();
  // The item's interval counts from its new LastRetrieved; an item the index does not hold stays out.
  void Retrieved(TmyOutlineItem* Item);
  // The item comes back at the given time to be looked at again.
  void Postpone(TmyOutlineItem* Item, TDateTime Until);
  void Remove(const TmyOutlineItem* Item);
  // The items whose time has come, earliest first; they leave the index until they are retrieved or
  // postponed.
  std::vector<TmyOutlineItem*> TakeDue(TDateTime Now);
  const TInterval* IntervalOf(const TmyOutlineItem* Item) const;
  size_t Size() const { return Items.size(); }

 private:
  using TByTime = std::multimap<TDateTime, TmyOutlineItem*>;
  struct TEntry {
    TInterval Interval;
    TByTime::iterator At;  // ByTime.end() while the item is out of the queue of times
  };
  void Schedule(TmyOutlineItem* Item, TEntry& Entry, TDateTime Due);

  TByTime ByTime;
  std::unordered_map<const TmyOutlineItem*, TEntry> Items;
};
