/*
 * Matches the entries of two feeds by key and sorts them into added, changed and gone, with a note
 * that counts them. KeysOf makes the keys, numbering repeats; CompareFeeds looks each new entry up
 * among the old keys, and an old entry that none claimed is gone. A new order alone sets Reordered
 * and adds to none of the three lists.
 */
#include "compare/feedcompare.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace {

struct TKeys {
  std::vector<QString> Of;  // per entry, in order
  int Unkeyed = 0;
  int Repeated = 0;
};

TKeys KeysOf(const TFeed& Feed) {
  TKeys keys;
  keys.Of.reserve(Feed.Entries.size());
  QHash<QString, int> seen;
  for (const TFeedEntry& entry : Feed.Entries) {
    // The kinds of key never meet: an id that reads like a title is still an id.
    QString key;
    if (!entry.Id.isEmpty()) {
      key = 'i' + entry.Id;
    } else {
      ++keys.Unkeyed;
      // An entry keyed by its title is still found when its text changes. One keyed by its text is
      // not: it counts as one added and one gone.
      key = entry.Title.isEmpty() ? 'x' + entry.Text : 't' + entry.Title;
    }
    // Refers to the count under the bare key, also after key has grown below. Three entries with
    // the id a get "ia", "ia\n1" and "ia\n2", so the second repeat in one feed meets the second in
    // the other.
    int& earlier = seen[key];
    if (earlier > 0) {
      if (!entry.Id.isEmpty()) ++keys.Repeated;
      key += '\n' + QString::number(earlier);
    }
    ++earlier;
    keys.Of.push_back(std::move(key));
  }
  return keys;
}

QString Counted(size_t Count, const char* One, const char* Many) {
  return QString::number(Count) + ' ' + (Count == 1 ? One : Many);
}

}  // namespace

TFeedChanges CompareFeeds(const TFeed& New, const TFeed& Old) {
  TFeedChanges changes;
  const TKeys newKeys = KeysOf(New);
  const TKeys oldKeys = KeysOf(Old);
  changes.Unkeyed = newKeys.Unkeyed;
  changes.Repeated = newKeys.Repeated;
  QHash<QString, size_t> oldAt;
  oldAt.reserve(static_cast<qsizetype>(oldKeys.Of.size()));
  for (size_t i = 0; i < oldKeys.Of.size(); ++i) oldAt.insert(oldKeys.Of[i], i);
  std::vector<bool> matched(Old.Entries.size(), false);
  qint64 lastMatched = -1;
  std::optional<quint32> first;
  for (size_t i = 0; i < New.Entries.size(); ++i) {
    const TFeedEntry& entry = New.Entries[i];
    const auto found = oldAt.constFind(newKeys.Of[i]);
    if (found == oldAt.constEnd()) {
      changes.Added.push_back(entry);
      if (!first) first = entry.Origin;
      continue;
    }
    const TFeedEntry& before = Old.Entries[*found];
    matched[*found] = true;
    // Old places 2, 0, 1 set it at the 0. Added entries are skipped and gone ones only leave gaps,
    // so neither counts as another order.
    if (static_cast<qint64>(*found) < lastMatched) changes.Reordered = true;
    lastMatched = static_cast<qint64>(*found);
    if (before.Title == entry.Title && before.Text == entry.Text) continue;
    changes.Changed.push_back({before, entry});
    if (!first) first = entry.Origin;
  }
  for (size_t i = 0; i < Old.Entries.size(); ++i)
    if (!matched[i]) changes.Gone.push_back(Old.Entries[i]);
  // A gone entry has no place in the new copy, so when nothing was added or changed the feed's
  // start stands in for it.
  changes.ChangePos = first ? *first : changes.Gone.empty() ? 0 : New.Start;
  return changes;
}

QString FeedNote(const TFeedChanges& Changes, const TFeed& New) {
  QString note;
  if (Changes.Count() > 0) {
    QStringList parts;
    if (!Changes.Added.empty()) parts << Counted(Changes.Added.size(), "new entry", "new entries");
    if (!Changes.Changed.empty()) parts << Counted(Changes.Changed.size(), "changed", "changed");
    if (!Changes.Gone.empty()) parts << Counted(Changes.Gone.size(), "gone", "gone");
    note = "changed: " + parts.join(", ");
  } else if (New.Entries.empty()) {
    note = QStringLiteral("unchanged: the feed has no entries");
  } else {
    // The order is mentioned only here, where no entry was added, changed or gone.
    note = "unchanged: the same " + Counted(New.Entries.size(), "entry", "entries") +
           (Changes.Reordered ? " in another order" : "");
  }
  if (Changes.Unkeyed > 0)
    note += "; " + Counted(Changes.Unkeyed, "entry", "entries") +
            " without an id or a link, matched by title or text";
  if (Changes.Repeated > 0)
    note += "; " + Counted(Changes.Repeated, "entry repeats", "entries repeat") +
            " an earlier one's id, matched in turn";
  return note;
}
