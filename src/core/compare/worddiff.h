#pragma once
// A word-by-word comparison of two texts, pure: texts in, the merged text with its marks out. Words are
// runs of characters that are not white space, so a change of white space alone is no change.
#include <QString>
#include <vector>

enum class TDiffKind { Deleted, Inserted };

// A stretch of the merged text.
struct TDiffSpan {
  qsizetype Start = 0;
  qsizetype Length = 0;
  TDiffKind Kind = TDiffKind::Deleted;
};

struct TWordDiff {
  // The new text with the deleted words in their places; white space comes from the text the word
  // that follows it comes from.
  QString Text;
  std::vector<TDiffSpan> Marks;  // each deleted or inserted word, in order
  // Each change: a run of deleted and inserted words with no unchanged word between them, from the start
  // of its first word to the end of its last. Kind is that of its first word.
  std::vector<TDiffSpan> Regions;
};

TWordDiff WordDiff(const QString& Old, const QString& New);
