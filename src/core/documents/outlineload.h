#pragma once
// What the document reader and the bookmark import both do with the items they read: append them to
// the outline at their level, let page items find their cached copies again, and show their progress.
#include <QString>
#include <memory>

class TOutlineOwner;
class TOutlineTree;
class TmyOutlineItem;

// The deepest level a new last line can take: one below the current last line, 1 in an empty outline.
int ReachableLevel(const TOutlineTree& Outline);

// Adds the item as a new last line at Level (1 is the top level) and returns its index. The line is
// raised one level at a time, each step making it the last child of the line above it, so a level
// beyond ReachableLevel ends where the steps stop.
int AppendLine(TOutlineTree& Outline, const QString& Text, std::unique_ptr<TmyOutlineItem> Item, int Level);

// A page item read from a file takes the cache id stored with it when the cache index has no line for
// that id or the line names the item's own path; it then gives back the id it drew at its creation and
// looks up its cache file. The cache's last id ends at least at the item's id.
void AdoptStoredCacheID(TmyOutlineItem* Item, qint32 StoredID);

// After every 20th of Count: Verb, the count and " items" in the status panel, repainted at once.
void ShowProgress(TOutlineOwner& Form, const QString& Verb, int Count);
