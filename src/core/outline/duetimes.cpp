/*
 * Keeps the due times of automatically retrieved items in two linked containers: ByTime orders the
 * items by time, and Items holds the interval of each and its position in ByTime. Rebuild fills
 * both from the outline; after that Schedule moves single items, and TakeDue hands out those whose
 * time has come. An item handed out keeps its entry in Items, so Retrieved or Postpone can give it
 * a new time.
 */
#include "outline/duetimes.h"

#include "app/settings.h"
#include "model/kestitem.h"
#include "outline/outlinetree.h"
#include "retrieval/interval.h"

void TDueTimes::Rebuild(const TOutlineTree& Outline, bool AutoRetrievalOn) {
  Clear();
  const TInterval global{AutoRetrievalOn, Settings.TimeScale + 1, Settings.TimeUnit};
  // Inherited[L] is what a line one level below the latest line of level L takes from it, as
  // ResolveInterval finds it walking upwards.
  std::vector<TInterval> inherited(2, global);
  for (int line = 1; line <= Outline.ItemCount(); ++line) {
    const int level = Outline.Level(line);
    if (static_cast<int>(inherited.size()) <= level) inherited.resize(static_cast<size_t>(level) + 1);
    // A level 2 page under a level 1 folder reads inherited[1], which the folder wrote when the
    // walk passed it.
    const TInterval fromAbove = level <= 1 ? global : inherited[static_cast<size_t>(level - 1)];
    TmyOutlineItem* item = Outline.Data(line);
    if (!item) {
      inherited[static_cast<size_t>(level)] = {};
      continue;
    }
    const TInterval own{(item->RetrieveMode & 1) != 0, item->RetrieveScale, item->RetrieveCount};
    // Stored before the checks below skip the line, because a folder is not indexed itself but
    // passes its interval on.
    inherited[static_cast<size_t>(level)] = (item->RetrieveMode & 2) ? fromAbove : own;
    if (item->IsFolder || !(item->RetrieveMode & 1)) continue;
    const TInterval interval = (item->RetrieveMode & 2) ? fromAbove : TInterval{true, own.Unit, own.Count};
    if (!interval.Enabled) continue;
    auto& entry = Items.insert_or_assign(item, TEntry{interval, ByTime.end()}).first->second;
    // Without a due time the item is still indexed, only not queued.
    if (const auto due = DueTime(item->LastRetrieved, interval.Count, interval.Unit))
      Schedule(item, entry, *due);
  }
}

void TDueTimes::Clear() {
  ByTime.clear();
  Items.clear();
}

void TDueTimes::Schedule(TmyOutlineItem* Item, TEntry& Entry, TDateTime Due) {
  // The old place goes first, so an item stands in ByTime at most once.
  if (Entry.At != ByTime.end()) ByTime.erase(Entry.At);
  Entry.At = ByTime.emplace(Due, Item);
}

void TDueTimes::Retrieved(TmyOutlineItem* Item) {
  const auto found = Items.find(Item);
  if (found == Items.end()) return;
  TEntry& entry = found->second;
  if (const auto due = DueTime(Item->LastRetrieved, entry.Interval.Count, entry.Interval.Unit)) {
    Schedule(Item, entry, *due);
  } else if (entry.At != ByTime.end()) {
    ByTime.erase(entry.At);
    entry.At = ByTime.end();
  }
}

void TDueTimes::Postpone(TmyOutlineItem* Item, TDateTime Until) {
  if (const auto found = Items.find(Item); found != Items.end()) Schedule(Item, found->second, Until);
}

void TDueTimes::Remove(const TmyOutlineItem* Item) {
  const auto found = Items.find(Item);
  if (found == Items.end()) return;
  if (found->second.At != ByTime.end()) ByTime.erase(found->second.At);
  Items.erase(found);
}

std::vector<TmyOutlineItem*> TDueTimes::TakeDue(TDateTime Now) {
  std::vector<TmyOutlineItem*> due;
  while (!ByTime.empty() && ByTime.begin()->first <= Now) {
    TmyOutlineItem* item = ByTime.begin()->second;
    ByTime.erase(ByTime.begin());
    // Erasing made the stored iterator invalid; end() keeps Schedule and Remove from erasing it
    // again.
    Items.at(item).At = ByTime.end();
    due.push_back(item);
  }
  return due;
}

const TInterval* TDueTimes::IntervalOf(const TmyOutlineItem* Item) const {
  const auto found = Items.find(Item);
  return found == Items.end() ? nullptr : &found->second.Interval;
}
