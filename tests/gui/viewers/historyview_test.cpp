/*
 * Tests the history view, which lists the copies of a page, counts the changed words between
 * neighbours and compares chosen copies, and the strip that draws changes over the last 90 days.
 * Counting and comparing go on after the call that starts them, so the tests wait for both before
 * reading cells or the summary. Copies come either from retrievals off a scripted server or from
 * files written straight to the cache. Rows run from newest to oldest, while the history and the
 * kept copies run from oldest to newest, so indexes turn round between them.
 */
#include "viewers/historyview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>
#include <QTreeWidget>

#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "cache/history.h"
#include "cache/keptcopies.h"
#include "model/kestitem.h"
#include "retrieval_fixture.h"
#include "testsupport.h"
#include "viewers/changesview.h"
#include "viewers/historystrip.h"
#include "viewers/received.h"

namespace {

// The row must exist, as topLevelItem gives null beyond the end; the tests assert the number of
// rows first.
QString Cell(const THistoryView& View, int Row, int Column) {
  return View.CopyList->topLevelItem(Row)->text(Column);
}

// Selects exactly these rows of the list and waits for their comparison.
void SelectRows(THistoryView& View, std::initializer_list<int> Rows) {
  View.CopyList->clearSelection();
  for (const int row : Rows) View.CopyList->topLevelItem(row)->setSelected(true);
  // A failed ASSERT in a helper leaves the helper and not the test, so the checks after the call
  // still run.
  ASSERT_TRUE(WaitFor([&] { return !View.Comparing(); }));
}

// The number of steps is the leading number of the summary, "2 changes from ..." giving 2. A
// summary that starts with a word gives 0 and so an empty list.
QStringList WalkChanges(THistoryView& View) {
  QStringList walked;
  const size_t changes =
      static_cast<size_t>(View.CopyChanges->ChangesSummary->text().section(' ', 0, 0).toInt());
  for (size_t k = 0; k < changes; ++k) {
    View.CopyChanges->NextChangeBtnClick();
    walked << View.CopyChanges->ChangesMemo->textCursor().selectedText();
  }
  return walked;
}

// Five versions of a page retrieved from a scripted server on 127.0.0.1, an hour apart.
class HistoryViewOfRetrievals : public RetrievalTest {
 protected:
  HistoryViewOfRetrievals() {
    // Room for the four earlier copies has to be set before the first retrieval, or an old one
    // might be dropped.
    Settings.KeepCopies = 5;
    Item = AddItem(Server.Url("/page.html"));
    for (const char* body :
         {"alpha beta gamma delta", "alpha BETA gamma delta", "alpha BETA gamma delta epsilon",
          "alpha BETA delta epsilon", "ALPHA BETA delta epsilon zeta"}) {
      Server.Responses.push_back(HttpResponse(body));
      // The clock moves on before the retrieval, so that the versions get different times and can
      // be told apart in the list.
      Home.Clock().AdvanceSeconds(3600);
      Retrieve(Item);
      Changes.push_back(Item->LastChanged);
    }
  }

  TScriptedServer Server;
  TmyOutlineItem* Item;
  std::vector<TDateTime> Changes;
};

}  // namespace

TEST_F(HistoryViewOfRetrievals, ListsEveryCopyWithItsWordsAndComparesAnyTwo) {
  ShowItemWindow(Item, &Owner, QIcon());
  TReceivedDataForm* window = nullptr;
  // ShowItemWindow hands back no window here, so it is looked up among the top level widgets by
  // the item it shows.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TReceivedDataForm*>(top); form && form->Item == Item) window = form;
  ASSERT_NE(window, nullptr);
  window->ViewStyleCombo->setCurrentIndex(3);
  // The handler is called by hand, so the switch does not depend on which signal of the combo box
  // is connected.
  window->ViewStyleComboChange();
  THistoryView& view = *window->HistoryView;
  EXPECT_TRUE(view.isVisible());
  EXPECT_FALSE(window->Memo1->isVisible());
  EXPECT_FALSE(window->ChangesView->isVisible());
  ASSERT_TRUE(WaitFor([&] { return !view.Counting() && !view.Comparing(); }));

  ASSERT_EQ(view.CopyList->topLevelItemCount(), 5);
  // A replaced word counts twice, once gone and once new. The newest version swaps alpha for ALPHA
  // and adds zeta, which makes 3; going down, gamma goes (1), epsilon comes (1) and beta becomes
  // BETA (2). The oldest has nothing before it.
  const char* words[] = {"3", "1", "1", "2", ""};
  for (int row = 0; row < 5; ++row) {
    // Changes is oldest first and the rows are newest first, so row 0 is Changes[4].
    const TDateTime changed = Changes[static_cast<size_t>(4 - row)];
    EXPECT_TRUE(Cell(view, row, THistoryView::ChangedColumn).startsWith(DateTimeToText(changed))) << row;
    EXPECT_EQ(Cell(view, row, THistoryView::WordsColumn), words[row]) << row;
    EXPECT_TRUE(Cell(view, row, THistoryView::NoteColumn).isEmpty()) << row;
  }
  EXPECT_TRUE(Cell(view, 0, THistoryView::ChangedColumn).endsWith(" (current)"));
  EXPECT_EQ(Cell(view, 0, THistoryView::SizeColumn), QString::number(Item->DataSize));
  // The latest change is shown to begin with.
  EXPECT_EQ(WalkChanges(view), QStringList({"alpha ALPHA", "zeta"}));

  // Row 4 is the first version and row 1 the fourth. The older one is the "from" side, whatever
  // the order of selection.
  SelectRows(view, {1, 4});
  EXPECT_TRUE(view.CopyChanges->ChangesSummary->text().startsWith(
      "2 changes from " + QLocale::system().toString(DateTimeToQDateTime(Changes[0]), "ddd yy/MM/dd HH:mm") +
      " to "))
      << view.CopyChanges->ChangesSummary->text().toStdString();
  EXPECT_EQ(WalkChanges(view), QStringList({"beta gamma BETA", "epsilon"}));
  // The walk ended on the second change, so one step back is the first.
  view.CopyChanges->PrevChangeBtnClick();
  EXPECT_EQ(view.CopyChanges->ChangesMemo->textCursor().selectedText(), "beta gamma BETA");
  // One copy is compared with the one before it; the oldest has none.
  SelectRows(view, {2});
  EXPECT_EQ(WalkChanges(view), QStringList{"epsilon"});
  SelectRows(view, {4});
  EXPECT_EQ(view.CopyChanges->ChangesSummary->text(), "No copy before this one is kept; this is its text.");
  EXPECT_EQ(view.CopyChanges->ChangesMemo->toPlainText(), "alpha beta gamma delta");

  // Counted once: the words are on record, and the view opened again counts nothing.
  std::vector<qint64> recorded;
  for (const THistoryLine& line : ReadHistory(Item->CacheID)) recorded.push_back(line.Words.value_or(-1));
  // Oldest first, and four lines for five retrievals, as the first retrieval is no change. A line
  // without a count would show as -1.
  EXPECT_EQ(recorded, (std::vector<qint64>{2, 1, 1, 3}));
  view.ShowHistory(Item);
  EXPECT_FALSE(view.Counting());
  EXPECT_EQ(Cell(view, 3, THistoryView::WordsColumn), "2");
  // The strip has a mark for each change of history.txt.
  int marks = 0;
  for (const TStripMark& mark : view.HistoryStrip->Strip().Marks) marks += mark.Count;
  // The counts are added up because changes an hour apart may share a mark.
  EXPECT_EQ(marks, 4);
  EXPECT_TRUE(Home.Dialogs().Shown.empty()) << Home.Dialogs().Texts().join('\n').toStdString();
  window->close();
}

TEST(HistoryView, TenCopiesOfTwoMegabytesAndCopiesGoneOrCutAreNamedAndTheWindowGoesOn) {
  TTestHome home;
  // A version is 340000 short words, close to 2 million bytes, so the limit has to lie above that.
  Settings.MaxPageSize = 3000000;
  TmyKestrineItem item(nullptr);
  DrawCacheID(&item);
  item.Path = "http://127.0.0.1/big";
  // Versions differ in a word near the middle, as pages mostly do.
  const auto version = [](int Number) {
    QByteArray body;
    for (int k = 0; k < 340000; ++k)
      body +=
          (k == 150000 ? "version" + QByteArray::number(Number) : "w" + QByteArray::number(k % 5000)) + ' ';
    return HttpResponse(body);
  };
  for (int number = 1; number <= 10; ++number) {
    const TDateTime changed = 45000.0 + number;
    const QByteArray copy = version(number);
    if (number > 1) {
      // LastChanged still belongs to the version before at this point, so that one is kept under
      // its own time. The fields are overwritten below, after the copy has been kept.
      KeepCurrentCopy(item.CacheID, item.LastChanged);
      QFile::remove(CacheFileName(&item));
      AppendHistory(item.CacheID, changed, copy.size());
    }
    item.Data = copy;
    item.DataSize = static_cast<qint32>(item.Data.size());
    item.LastChanged = changed;
    WriteFileBytes(CacheFileName(&item), item.Data);
  }
  const std::vector<TKeptCopy> kept = KeptCopies(item.CacheID);
  // Version 10 is the current file, so nine are kept. They are oldest first, which puts version n
  // at index n - 1.
  ASSERT_EQ(kept.size(), 9u);
  QFile::remove(kept[6].FileName);          // version 7, behind the program's back
  WriteFileBytes(kept[3].FileName, "cut");  // version 4

  THistoryView view;
  view.ShowHistory(&item);
  // The words are counted off the window's thread: it is free again at once.
  EXPECT_TRUE(view.Counting());
  // Counts how often the condition is looked at. More than two looks show that the event loop kept
  // turning during the work.
  int turns = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        ++turns;
        return !view.Counting() && !view.Comparing();
      },
      120000));
  EXPECT_GT(turns, 2);
  ASSERT_EQ(view.CopyList->topLevelItemCount(), 10);
  // Rows newest first: version 10 is row 0, version 7 row 3, version 4 row 6.
  EXPECT_EQ(Cell(view, 3, THistoryView::NoteColumn), "Cannot be compared: it is missing");
  EXPECT_EQ(Cell(view, 6, THistoryView::NoteColumn), "Cannot be compared: it is cut short");
  // Version n is in row 10 - n. These rows have a readable copy on both sides, and the one
  // differing word counts as old and new, so 2.
  for (const int row : {0, 1, 4, 7, 8}) EXPECT_EQ(Cell(view, row, THistoryView::WordsColumn), "2") << row;
  // Next to a copy that cannot be read, and below the oldest, nothing is counted.
  for (const int row : {2, 3, 5, 6, 9}) EXPECT_EQ(Cell(view, row, THistoryView::WordsColumn), "") << row;

  SelectRows(view, {3});
  EXPECT_EQ(view.CopyChanges->ChangesSummary->text(),
            "The copy of " + DateTimeToText(45007.0) + " cannot be compared: it is missing.");
  // One unreadable copy in the pair is enough to stop the comparison, even though the other is the
  // current page.
  SelectRows(view, {0, 6});
  EXPECT_TRUE(view.CopyChanges->ChangesSummary->text().endsWith("cannot be compared: it is cut short."));
  // The newest and the oldest are compared directly, so the bad copies between them do not matter.
  SelectRows(view, {0, 9});
  EXPECT_TRUE(view.CopyChanges->ChangesSummary->text().startsWith("1 change from "))
      << view.CopyChanges->ChangesSummary->text().toStdString();
  EXPECT_EQ(WalkChanges(view), QStringList{"version1 version10"});
  EXPECT_TRUE(home.Dialogs().Shown.empty()) << home.Dialogs().Texts().join('\n').toStdString();
}

TEST(HistoryStrip, DrawsAMarkPerChangeWithItsTipAndSaysWhenThereIsNone) {
  TTestHome home;
  home.Clock().NowValue = 45000.75;
  // The first of the 90 days that end with today: 45000 - 89 is 44911.
  const TDateTime firstDay = 45000.0 - 89;
  THistoryStrip strip(20);
  strip.resize(900, 40);
  strip.SetHistory({{firstDay + 0.5, 10, {}}, {firstDay + 45, 10, {}}, {45000.7, 10, {}}});
  const TChangeStrip marks = strip.Strip();
  ASSERT_EQ(marks.Marks.size(), 3u);
  const QImage picture = strip.grab().toImage();
  // Column 200 lies about 20 days in, where there is no change, so it gives the colour of the bare
  // bar.
  const QColor bar = picture.pixelColor(200, 10);
  for (const TStripMark& mark : marks.Marks) {
    EXPECT_NE(picture.pixelColor(mark.X, 10), bar) << mark.X;
    // The bar must show again four pixels aside. The probe goes towards the middle, so that it
    // stays in the picture for marks near either end.
    EXPECT_EQ(picture.pixelColor(mark.X < 450 ? mark.X + 4 : mark.X - 4, 10), bar) << mark.X;
    // The event is sent straight to the strip, so the tip appears without waiting for the mouse to
    // rest.
    QHelpEvent help(QEvent::ToolTip, QPoint(mark.X + 1, 10), strip.mapToGlobal(QPoint(mark.X + 1, 10)));
    QApplication::sendEvent(&strip, &help);
    EXPECT_EQ(QToolTip::text(), mark.Tip);
  }
  EXPECT_EQ(strip.TipAt(200), "");

  // One day before the first day of the strip, so the history is not empty but nothing in it can
  // be drawn.
  strip.SetHistory({{firstDay - 1, 10, {}}});
  EXPECT_EQ(strip.Strip().Note, "No changes in the last 90 days");
  const QImage empty = strip.grab().toImage();
  // The marks were copied before the history was replaced, so their old columns can be checked to
  // be bare.
  for (const TStripMark& mark : marks.Marks) EXPECT_EQ(empty.pixelColor(mark.X, 2), bar) << mark.X;
}
