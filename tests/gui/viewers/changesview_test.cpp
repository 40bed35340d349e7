#include "viewers/changesview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "cache/keptcopies.h"
#include "model/kestitem.h"
#include "testsupport.h"

namespace {

constexpr TDateTime Seen = 46378.0 + (8 * 60 + 14) / 1440.0;

QByteArray Response(const QByteArray& Body) {
  return "HTTP/1.0 200 OK\r\n\r\n" + Body;
}

class ChangesViewTest : public testing::Test {
 protected:
  ChangesViewTest() {
    DrawCacheID(&Item);
    Item.Path = "http://127.0.0.1/p";
  }
  // The copy seen at Seen is kept; the item holds Current.
  void Store(const QByteArray& Earlier, const QByteArray& Current) {
    WriteFileBytes(CacheFileName(&Item), Response(Earlier));
    KeepCurrentCopy(Item.CacheID, Seen);
    QFile::remove(CacheFileName(&Item));
    WriteFileBytes(CacheFileName(&Item), Response(Current));
    Item.Data = Response(Current);
    Item.DataSize = static_cast<qint32>(Item.Data.size());
  }
  QString Selected() const { return View.ChangesMemo->textCursor().selectedText(); }
  void Press(const QKeySequence& Key) {
    for (QAction* action : View.actions())
      if (action->shortcut() == Key) action->trigger();
  }

  TTestHome Home;
  TmyKestrineItem Item{nullptr};
  TChangesView View;
};

}  // namespace

TEST_F(ChangesViewTest, F3AndShiftF3WalkTheChangesSinceTheLastLook) {
  Store("<p>alpha beta gamma delta epsilon", "<p>alpha BETA gamma delta new epsilon zeta");
  View.ShowChanges(&Item, Seen);
  EXPECT_TRUE(View.ChangesSummary->text().startsWith("3 changes since "))
      << View.ChangesSummary->text().toStdString();
  QStringList walked;
  for (int k = 0; k < 4; ++k) {
    Press(QKeySequence(Qt::Key_F3));
    walked << Selected();
  }
  EXPECT_EQ(walked, QStringList({"beta BETA", "new", "zeta", "beta BETA"}));
  Press(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  EXPECT_EQ(Selected(), "zeta");
  Press(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  EXPECT_EQ(Selected(), "new");

  // Struck through and underlined, so the marks read without colour.
  QTextCursor cursor(View.ChangesMemo->document());
  const QString text = View.ChangesMemo->toPlainText();
  cursor.setPosition(static_cast<int>(text.indexOf("beta")) + 1);
  EXPECT_TRUE(cursor.charFormat().fontStrikeOut());
  cursor.setPosition(static_cast<int>(text.indexOf("BETA")) + 1);
  EXPECT_TRUE(cursor.charFormat().fontUnderline());
  cursor.setPosition(static_cast<int>(text.indexOf("gamma")) + 1);
  EXPECT_FALSE(cursor.charFormat().fontStrikeOut() || cursor.charFormat().fontUnderline());
}

TEST_F(ChangesViewTest, AMissingEarlierCopySaysSoAndShowsTheCurrentOne) {
  Store("<p>before", "<p>after");
  QFile::remove(KeptCopies(Item.CacheID).front().FileName);
  View.ShowChanges(&Item, Seen);
  EXPECT_EQ(View.ChangesSummary->text(),
            "No earlier copy to compare with (none is kept); this is the current copy.");
  EXPECT_EQ(View.ChangesMemo->toPlainText(), "\nafter");
  EXPECT_FALSE(View.NextChangeBtn->isEnabled());

  Store("<p>before", "<p>after");
  WriteFileBytes(KeptCopies(Item.CacheID).front().FileName, "cut");
  View.ShowChanges(&Item, Seen);
  EXPECT_TRUE(View.ChangesSummary->text().endsWith(": it is cut short); this is the current copy."))
      << View.ChangesSummary->text().toStdString();
}

TEST_F(ChangesViewTest, APageWhoseEveryWordChangedIsOneChange) {
  QByteArray before, after;
  for (int k = 0; k < 8000; ++k) {
    before += "w" + QByteArray::number(k % 700) + " ";
    after += "x" + QByteArray::number(k % 700) + " ";
  }
  Store(before, after);
  View.ShowChanges(&Item, Seen);
  EXPECT_TRUE(View.ChangesSummary->text().startsWith("1 change since "));
  Press(QKeySequence(Qt::Key_F3));
  EXPECT_EQ(Selected().size(), before.size() + after.size() - 1);
}
