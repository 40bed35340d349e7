/*
 * Exercises an outline kept as a flat list of lines numbered from 1, in which a line's subtree is
 * the run of deeper lines right after it. Build fills a tree and Dump turns it into one string, so
 * a single comparison checks order, texts and levels together. The tests on the fixture's tree
 * start from the same seven lines, and index 0 there means no line: the parent of a top line, a
 * missing child or the selection of an empty tree.
 */
#include "outline/outlinetree.h"

#include <gtest/gtest.h>

#include "testsupport.h"

namespace {
// Builds the tree the way the document reader does: every line at the top, then raised (level - 1) times.
void Build(TOutlineTree& Tree, const std::vector<std::pair<QString, int>>& Lines) {
  for (const auto& [text, level] : Lines) {
    const int index = Tree.Add(0, text);
    // The raising is done before the next line is added, because a line can only go under one that
    // already stands at its level. A1a, for example, is first raised under A beside A1, and then
    // under A1.
    for (int i = 1; i < level; ++i) Tree.LevelPlusOne(index);
  }
}

// "text:level" of every line in order.
QString Dump(const TOutlineTree& Tree) {
  QStringList parts;
  for (int i = 1; i <= Tree.ItemCount(); ++i) parts << Tree.Text(i) + ':' + QString::number(Tree.Level(i));
  return parts.join(' ');
}

class OutlineTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    Build(Tree, {{"A", 1}, {"A1", 2}, {"A1a", 3}, {"A2", 2}, {"B", 1}, {"B1", 2}, {"C", 1}});
  }
  TTestHome Home;
  TOutlineTree Tree;
};
}  // namespace

TEST_F(OutlineTreeTest, RaisingBuildsTheSubtrees) {
  EXPECT_EQ(Dump(Tree), "A:1 A1:2 A1a:3 A2:2 B:1 B1:2 C:1");
  EXPECT_EQ(Tree.Parent(3), 2);
  EXPECT_EQ(Tree.Parent(4), 1);
  EXPECT_EQ(Tree.Parent(5), 0);
  EXPECT_EQ(Tree.GetFirstChild(1), 2);
  EXPECT_EQ(Tree.GetLastChild(1), 4);
  EXPECT_EQ(Tree.GetFirstChild(7), 0);
  EXPECT_EQ(Tree.SubtreeEnd(1), 4);
  EXPECT_EQ(Tree.SubtreeEnd(7), 7);
  // A top line with nothing above it at its level stays where it is.
  Tree.LevelPlusOne(1);
  EXPECT_EQ(Tree.Level(1), 1);
}

TEST_F(OutlineTreeTest, AddGoesToTheEndOfTheParent) {
  EXPECT_EQ(Tree.Add(3, "new"), 4);
  EXPECT_EQ(Dump(Tree), "A:1 A1:2 A1a:3 new:3 A2:2 B:1 B1:2 C:1");
  EXPECT_EQ(Tree.Add(6, "top"), 9);
  EXPECT_EQ(Tree.Level(9), 1);
}

TEST_F(OutlineTreeTest, LevelMinusOneLeavesTheFolderAfterItsSubtree) {
  // A2 stays a child of A, so A1 has to pass it to become a top line, from 2 to 3. A1a goes along
  // and drops from level 3 to 2.
  EXPECT_EQ(Tree.LevelMinusOne(2), 3);
  EXPECT_EQ(Dump(Tree), "A:1 A2:2 A1:1 A1a:2 B:1 B1:2 C:1");
}

TEST_F(OutlineTreeTest, MovesCarryTheSubtree) {
  const struct {
    int Index, Dest;
    TMoveMode Mode;
    // The index is counted after the move. In the first case the four lines of A leave, C slides
    // from 7 to 3, and A goes in before it at 3.
    int NewIndex;
    QString After;
  } cases[] = {
      {1, 7, TMoveMode::Insert, 3, "B:1 B1:2 A:1 A1:2 A1a:3 A2:2 C:1"},
      {1, 6, TMoveMode::Add, 3, "B:1 B1:2 A:2 A1:3 A1a:4 A2:3 C:1"},
      {5, 3, TMoveMode::AddChild, 4, "A:1 A1:2 A1a:3 B:4 B1:5 A2:2 C:1"},
      {7, 1, TMoveMode::Insert, 1, "C:1 A:1 A1:2 A1a:3 A2:2 B:1 B1:2"},
      {2, 3, TMoveMode::AddChild, 2, "A:1 A1:2 A1a:3 A2:2 B:1 B1:2 C:1"},  // into its own subtree
  };
  for (const auto& c : cases) {
    TOutlineTree tree;
    Build(tree, {{"A", 1}, {"A1", 2}, {"A1a", 3}, {"A2", 2}, {"B", 1}, {"B1", 2}, {"C", 1}});
    EXPECT_EQ(tree.MoveTo(c.Index, c.Dest, c.Mode), c.NewIndex) << c.After.toStdString();
    EXPECT_EQ(Dump(tree), c.After);
  }
}

TEST_F(OutlineTreeTest, DeleteTakesTheSubtreeAndItsItems) {
  Tree.SetData(3, std::make_unique<TmyKestrineItem>(nullptr));
  Tree.SetData(5, std::make_unique<TmyKestrineItem>(nullptr));
  TmyOutlineItem* kept = Tree.Data(5);
  Tree.Delete(2);
  EXPECT_EQ(Dump(Tree), "A:1 A2:2 B:1 B1:2 C:1");
  EXPECT_EQ(Tree.IndexOf(kept), 3);
}

TEST_F(OutlineTreeTest, OnlyLinesUnderExpandedParentsAreVisible) {
  EXPECT_EQ(Tree.VisibleLines(), (std::vector<int>{1, 5, 7}));
  Tree.Expand(1);
  EXPECT_EQ(Tree.VisibleLines(), (std::vector<int>{1, 2, 4, 5, 7}));
  Tree.Expand(2);
  EXPECT_TRUE(Tree.IsVisible(3));
  // A1 is still expanded here, but a collapsed ancestor further up is enough to hide A1a.
  Tree.Collapse(1);
  EXPECT_FALSE(Tree.IsVisible(3));
  EXPECT_EQ(Tree.VisibleLines(), (std::vector<int>{1, 5, 7}));
}

TEST_F(OutlineTreeTest, SelectionStaysOnItsLineAndZeroPicksTheFirst) {
  Tree.SetSelectedItem(0);
  EXPECT_EQ(Tree.SelectedItem(), 1);
  Tree.SetSelectedItem(5);
  Tree.MoveTo(7, 1, TMoveMode::Insert);
  EXPECT_EQ(Tree.Text(Tree.SelectedItem()), "B");
  Tree.Clear();
  EXPECT_EQ(Tree.ItemCount(), 0);
  EXPECT_EQ(Tree.SelectedItem(), 0);
}
