/*
 * Checks the release notes text and the dialog that shows it. The first test pins the list itself:
 * its size, both ends and how blank lines divide it into releases. The second compares the
 * dialog's memo with that same list, then closes the dialog through its button.
 */
#include "viewers/txtshow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

TEST(LatestChanges, ListsEveryReleaseNewestFirst) {
  const QStringList lines = LatestChangesLines();
  EXPECT_EQ(lines.size(), 55);
  // Blank lines stand only between releases, so 14 of them separate 15 groups, and 55 - 14 leaves
  // 41 notes.
  EXPECT_EQ(lines.count(QString()), 14);
  EXPECT_EQ(lines.first(), "A51 - *Much Requested Feature* - Retrieve Until Changed (right-click an item).");
  EXPECT_EQ(
      lines.last(),
      "A37 - *Major Feature* - Added the Pagemole file format (*.PMO), which stores more info than *.HTM "
      "files.");
  EXPECT_TRUE(lines.contains("A41 - Added this dialog, the \"latest changes\" dialog."));
  // Groups of 4, 1, 3, 2, 6, 1, 2, 2, 4, 6, 3, 3, 2, 1 and 1 notes, one release each.
  QList<int> groups{0};
  // A blank line opens a new count and any other line raises the last one, so two adjacent blanks
  // would show up as a 0 in the result.
  for (const QString& line : lines) {
    if (line.isEmpty())
      groups << 0;
    else
      ++groups.last();
  }
  EXPECT_EQ(groups, (QList<int>{4, 1, 3, 2, 6, 1, 2, 2, 4, 6, 3, 3, 2, 1, 1}));
}

TEST(LatestChanges, TheDialogShowsTheLinesAndClosesWithOk) {
  TTextShow dialog;
  EXPECT_EQ(dialog.windowTitle(), "New Features in This Release");
  EXPECT_EQ(dialog.findChild<QLabel*>("Thanks")->text(), "Here are the latest changes:");
  EXPECT_EQ(dialog.findChild<QPlainTextEdit*>("theMemo")->toPlainText(), LatestChangesLines().join('\n'));
  auto* ok = dialog.findChild<QPushButton*>("OKbtn");
  // Stops the test here when the button is missing, since the click below dereferences the
  // pointer.
  ASSERT_TRUE(ok);
  dialog.show();
  ok->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}
