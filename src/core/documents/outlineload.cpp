/*
 * Appends lines to an outline in reading order, each indented no deeper than the line before it
 * allows.
 */
#include "documents/outlineload.h"

#include <algorithm>

#include "outline/outlinetree.h"

int ReachableLevel(const TOutlineTree& Outline) {
  const int last = Outline.ItemCount();
  return last == 0 ? 1 : Outline.Level(last) + 1;
}

int AppendLine(TOutlineTree& Outline, const QString& Text, std::unique_ptr<TmyOutlineItem> Item, int Level) {
  // Must be worked out before Add, while the last line is still the one above the new line. If
  // that is at level 2 and Level is 5, min(5, 3) - 1 gives 2 steps.
  const int steps = std::min(Level, ReachableLevel(Outline)) - 1;
  const int index = Outline.Add(0, Text, std::move(Item));
  for (int step = 0; step < steps; ++step) Outline.LevelPlusOne(index);
  return index;
}
