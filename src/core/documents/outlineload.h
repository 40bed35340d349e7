#pragma once
// What the document reader and the bookmark import share: appending the items they read to an outline
// at their level, and the progress they report while they read.
#include <QString>
#include <functional>
#include <memory>

class TOutlineTree;
class TmyOutlineItem;

// Told the running count after each item or line a codec has handled. A reader stops at a false answer
// and keeps what it has read, as after damage; writers go on whatever it answers.
using TProgress = std::function<bool(int Count)>;

// The deepest level a new last line can take: one below the current last line, 1 in an empty outline.
int ReachableLevel(const TOutlineTree& Outline);

// Adds the item as a new last line at Level (1 is the top level) and returns its index. The line is
// raised one level at a time, each step making it the last child of the line above it, so a level
// beyond ReachableLevel ends where the steps stop.
int AppendLine(TOutlineTree& Outline, const QString& Text, std::unique_ptr<TmyOutlineItem> Item, int Level);
