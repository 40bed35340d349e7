#pragma once
// Two copies of a feed compared entry by entry: an entry is new, gone, or changed in its title or its
// text; the order of the entries and everything outside them (a new build date) are no change. Entries
// are matched by id; one without an id or a link by its title, else by its text; entries that share an
// id are matched in turn. Pure.
#include <QString>
#include <vector>

#include "compare/feeds.h"

struct TFeedChange {
  TFeedEntry Old;
  TFeedEntry New;
};

struct TFeedChanges {
  std::vector<TFeedEntry> Added;     // in the new feed's order
  std::vector<TFeedChange> Changed;  // retitled or with another text, in the new feed's order
  std::vector<TFeedEntry> Gone;      // in the old feed's order
  // The origin of the first new or changed entry in the new copy; when entries have only gone, where
  // its body begins; 0 when nothing changed.
  quint32 ChangePos = 0;
  bool Reordered = false;  // the entries both copies hold stand in another order
  int Unkeyed = 0;         // entries of the new copy without an id or a link
  int Repeated = 0;        // entries of the new copy whose id an earlier entry has

  size_t Count() const { return Added.size() + Changed.size() + Gone.size(); }
};

TFeedChanges CompareFeeds(const TFeed& New, const TFeed& Old);

// The data window's account of the comparison: "changed: 1 new entry, 1 gone" or "unchanged: the same
// 20 entries in another order", with a word on the entries matched without an id of their own.
QString FeedNote(const TFeedChanges& Changes, const TFeed& New);
