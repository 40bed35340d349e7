/*
 * Compares WordDiff results for pairs of old and new texts. A result holds one merged Text with
 * both deleted and inserted words in it, Marks that point at single words, and Regions that group
 * neighbouring marks. The table test renders the marks as brackets through Marked, while the later
 * tests cut spans straight out of Text.
 */
#include "compare/worddiff.h"

#include <gtest/gtest.h>

namespace {

// The merged text with deletions as [-...-] and insertions as {+...+}.
QString Marked(const TWordDiff& Diff) {
  QString out;
  // End of the last span copied. The marks must come in ascending order without overlap, or text
  // would be repeated or lost.
  qsizetype at = 0;
  for (const TDiffSpan& mark : Diff.Marks) {
    out += Diff.Text.mid(at, mark.Start - at);
    const QString word = Diff.Text.mid(mark.Start, mark.Length);
    out += mark.Kind == TDiffKind::Deleted ? "[-" + word + "-]" : "{+" + word + "+}";
    at = mark.Start + mark.Length;
  }
  return out + Diff.Text.mid(at);
}

}  // namespace

TEST(WordDiff, MarksTheWordsThatChanged) {
  const struct {
    const char* Old;
    const char* New;
    const char* Marked;
    size_t Regions;
  } cases[] = {
      {"the cat sat", "the cat sat", "the cat sat", 0},
      {"the cat sat", "the black cat sat", "the {+black+} cat sat", 1},
      {"the black cat sat", "the cat sat", "the [-black-] cat sat", 1},
      {"the cat sat down", "the dog lay down", "the [-cat-] [-sat-] {+dog+} {+lay+} down", 1},
      {"one two three four", "zero two three five", "[-one-] {+zero+} two three [-four-] {+five+}", 2},
      {"a  b\n\nc", "a b c", "a b c", 0},
      {"", "new words", "{+new+} {+words+}", 1},
      {"old words", "", "[-old-] [-words-]", 1},
      {"x", "y", "[-x-] {+y+}", 1},
      {"", "", "", 0},
  };
  for (const auto& c : cases) {
    const TWordDiff diff = WordDiff(c.Old, c.New);
    EXPECT_EQ(Marked(diff), c.Marked) << c.Old << " -> " << c.New;
    EXPECT_EQ(diff.Regions.size(), c.Regions) << c.Old << " -> " << c.New;
  }
}

TEST(WordDiff, AMovedParagraphIsDeletedInOnePlaceAndInsertedInAnother) {
  const QString first = "Alpha beta gamma.", second = "Delta epsilon zeta eta.", third = "Theta iota.";
  const TWordDiff diff =
      WordDiff(first + "\n\n" + second + "\n\n" + third, first + "\n\n" + third + "\n\n" + second);
  // Either of the two swapped paragraphs may count as the one that moved, so the test accepts both
  // but demands the same words on each side.
  ASSERT_EQ(diff.Regions.size(), 2u);
  QString deleted, inserted;
  for (const TDiffSpan& mark : diff.Marks)
    (mark.Kind == TDiffKind::Deleted ? deleted : inserted) += diff.Text.mid(mark.Start, mark.Length) + " ";
  EXPECT_EQ(deleted, inserted);
  EXPECT_TRUE(deleted == "Theta iota. " || deleted == "Delta epsilon zeta eta. ") << deleted.toStdString();
}

TEST(WordDiff, RegionsSpanTheirWordsInTheMergedText) {
  const TWordDiff diff = WordDiff("keep this old phrase here and this", "keep this new text here and that");
  ASSERT_EQ(diff.Regions.size(), 2u);
  // A replacement is one region, deleted words first, and it carries the kind Deleted although it
  // holds insertions too.
  EXPECT_EQ(diff.Text.mid(diff.Regions[0].Start, diff.Regions[0].Length), "old phrase new text");
  EXPECT_EQ(diff.Text.mid(diff.Regions[1].Start, diff.Regions[1].Length), "this that");
  EXPECT_EQ(diff.Regions[0].Kind, TDiffKind::Deleted);
}

TEST(WordDiff, HandlesPagesWhereEverythingOrOneHugeWordChanged) {
  QString oldWords, newWords;
  for (int k = 0; k < 5000; ++k) {
    oldWords += QStringLiteral("o%1 ").arg(k);
    newWords += QStringLiteral("n%1 ").arg(k);
  }
  const TWordDiff every = WordDiff(oldWords, newWords);
  // One mark per word: 5000 deleted plus 5000 inserted.
  EXPECT_EQ(every.Marks.size(), 10000u);
  EXPECT_FALSE(every.Regions.empty());

  const QString huge(50000, QLatin1Char('w'));
  const TWordDiff one = WordDiff(huge, huge + "x");
  ASSERT_EQ(one.Regions.size(), 1u);
  // 50000 characters of the old word, one blank between, 50001 of the new: 100002.
  EXPECT_EQ(one.Text.size(), 2 * 50000 + 2);
}
