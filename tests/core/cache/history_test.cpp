/*
 * Follows the file that records page changes, one line each with ID, time, size and word count,
 * where "-" means not counted yet. The fixture tests make changes through real retrievals on a
 * clock they move themselves; the plain tests call AppendHistory or plant file text. ReadHistory
 * gives the lines of one ID from oldest to newest, and NoteHistoryWords fills in a count for the
 * line with the given time and rewrites the file. The last test joins these lines with the older
 * copies on disk through HistoryCopies.
 */
#include "cache/history.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/historycopies.h"
#include "cache/keptcopies.h"
#include "model/kestitem.h"
#include "retrieval_fixture.h"
#include "sizelimit_fixture.h"
#include "testsupport.h"

namespace {

// IDs for the tests that work on the history without any item.
constexpr qint32 Id = 1000001, Other = 1000002;

// The time as the file writes it, to the millisecond: 45000.5 becomes 2023-03-15T12:00:00.000.
QByteArray TimeText(TDateTime Changed) {
  return DateTimeToQDateTime(Changed).toString("yyyy-MM-dd'T'HH:mm:ss.zzz").toLatin1();
}

// A file that ends in a line break splits into one empty piece too many, which is dropped. Empty
// lines further up stay and would show in a comparison.
QList<QByteArray> FileLines() {
  QList<QByteArray> lines = ReadFileBytes(HistoryFileName()).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// One-digit versions give texts of equal length, so a version is known by its time rather than by
// its size.
QByteArray Page(int Version) {
  return HttpResponse("<p>version " + QByteArray::number(Version) + " of the page</p>");
}

// Changes recorded by real retrievals from a scripted server on 127.0.0.1.
class HistoryOfRetrievals : public RetrievalTest {
 protected:
  // Retrieves the item once per response, an hour apart.
  void RetrieveEach(TmyOutlineItem* Item, TScriptedServer& Server, const std::vector<QByteArray>& Responses) {
    for (const QByteArray& response : Responses) {
      Server.Responses.push_back(response);
      // Moved on before the retrieval, so no two changes share a time, by which lines are later
      // found.
      Home.Clock().AdvanceSeconds(3600);
      Retrieve(Item);
    }
  }
};

}  // namespace

TEST_F(HistoryOfRetrievals, EveryChangeIsOneLineBeyondTheCopiesKept) {
  // The number includes the current copy: 1 leaves no older copies, while 5, used in the last
  // test, leaves four.
  Settings.KeepCopies = 1;
  TScriptedServer server;
  TmyOutlineItem* item = AddItem(server.Url("/p"));
  QList<QByteArray> expected;
  // The third version comes twice, the second time with another Date only: no change.
  for (const QByteArray& response :
       {Page(1), Page(2), Page(3),
        HttpResponse("<p>version 3 of the page</p>", "Tue, 17 Dec 1996 08:00:01 GMT"), Page(4), Page(5)}) {
    // Has to be read before the retrieval, which fills Data.
    const bool first = item->Data.isEmpty();
    RetrieveEach(item, server, {response});
    if (!first && item->Changed)
      expected << QByteArray::number(item->CacheID) + ' ' + TimeText(item->LastChanged) + ' ' +
                      QByteArray::number(item->DataSize) + " -";
  }
  // The first copy is no change; the repeat of the third is none either.
  ASSERT_EQ(expected.size(), 4);
  EXPECT_EQ(FileLines(), expected);
  const std::vector<THistoryLine> lines = ReadHistory(item->CacheID);
  ASSERT_EQ(lines.size(), 4u);
  // The file holds whole milliseconds, so the time may be off by half of one.
  EXPECT_NEAR(lines.back().Changed, item->LastChanged, 0.5 / 86400000);
  EXPECT_EQ(lines.back().Size, Page(5).size());
  EXPECT_FALSE(lines.back().Words.has_value());
  EXPECT_TRUE(KeptCopies(item->CacheID).empty());
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

TEST_F(HistoryOfRetrievals, DeletingAnItemOrChangingItsPathDropsItsLinesWithItsCopies) {
  Settings.KeepCopies = 3;
  // Otherwise the deletion would ask first, and the test expects no dialog at all.
  Settings.DeleteItemConfirm = false;
  TScriptedServer server;
  TmyOutlineItem* deleted = AddItem(server.Url("/a"));
  TmyOutlineItem* moved = AddItem(server.Url("/b"));
  RetrieveEach(deleted, server, {Page(1), Page(2), Page(3)});
  RetrieveEach(moved, server, {Page(1), Page(2), Page(3)});
  const qint32 deletedId = deleted->CacheID;
  // Three pages make two lines, as the first has nothing to differ from.
  ASSERT_EQ(ReadHistory(deletedId).size(), 2u);

  // DeleteSelected works on the selected line, so the item has to be selected first.
  Owner.Document.Outline1.SetSelectedItem(LineOf(deleted));
  Owner.Commands.DeleteSelected();
  EXPECT_TRUE(ReadHistory(deletedId).empty());
  EXPECT_TRUE(KeptCopies(deletedId).empty());
  EXPECT_EQ(ReadHistory(moved->CacheID).size(), 2u);

  // A new path drops what was recorded for the old one, and records the new page's changes from then on.
  DropKeptCopies(moved->CacheID);
  moved->SetPath(server.Url("/c"));
  RetrieveEach(moved, server, {Page(7), Page(8)});
  const std::vector<THistoryLine> lines = ReadHistory(moved->CacheID);
  // Page 7 is the first copy under the new path and so no change, although the item held other
  // data before; only page 8 adds a line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Size, Page(8).size());

  // When the file is next rewritten, the dropped lines are gone from it.
  NoteHistoryWords(moved->CacheID, {{lines[0].Changed, 2}});
  EXPECT_EQ(FileLines(),
            QList<QByteArray>{QByteArray::number(moved->CacheID) + ' ' + TimeText(lines[0].Changed) + ' ' +
                              QByteArray::number(Page(8).size()) + " 2"});
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

TEST(History, ACutOrDamagedLineIsSkippedWithOneNotice) {
  TTestHome home;
  const QByteArray good = "1000001 2023-03-15T12:00:00.000 100 -\n";
  // Ends in a carriage return too, which must not become part of the word count.
  const QByteArray counted = "1000001 2023-03-16T08:30:15.250 120 7\r\n";
  // Each entry spoils a good line in its own way: a field missing or too many, month 13, a blank
  // for the T, a letter before the ID, a negative size, an ID of 0 or beyond 32 bits, or a line of
  // a mebibyte.
  const QByteArray damaged[] = {
      "1000001 2023-03-15T12:00:00.000 100",
      "1000001 2023-13-15T12:00:00.000 100 -",
      "1000001 2023-03-15 12:00:00.000 100 -",
      "x1000001 2023-03-15T12:00:00.000 100 -",
      "1000001 2023-03-15T12:00:00.000 -1 -",
      "0 2023-03-15T12:00:00.000 100 -",
      "99999999999 2023-03-15T12:00:00.000 1 -",
      "1000001 2023-03-15T12:00:00.000 100 - extra",
      "1000001 droppedx",
      "",
      QByteArray(1 << 20, 'z'),
  };
  QByteArray file = good;
  for (const QByteArray& line : damaged) file += line + '\n';
  // The last line was cut by a crash in the middle of its write.
  file += counted + "1000001 2023-03-17T0";
  WriteFileBytes(HistoryFileName(), file);

  // Read twice, because the second pass meets the same bad lines and must not tell of them again.
  for (int read = 0; read < 2; ++read) {
    const std::vector<THistoryLine> lines = ReadHistory(Id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Changed, 45000.5);
    EXPECT_EQ(lines[0].Size, 100);
    EXPECT_FALSE(lines[0].Words.has_value());
    // 08:30:15.250 is 30615.25 seconds, about 0.354 of a day, on top of day 45001.
    EXPECT_DOUBLE_EQ(lines[1].Changed, 45001 + (8 * 3600 + 30 * 60 + 15.25) / 86400);
    EXPECT_EQ(lines[1].Words, 7);
  }
  const QStringList notices = home.Dialogs().Texts("message");
  // Eleven damaged lines and a cut tail, met twice, still make one notice.
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].startsWith("A cut or damaged line of " + HistoryFileName() + " was skipped: "))
      << notices[0].toStdString();

  // A change recorded after the cut line is a line of its own.
  AppendHistory(Id, 45002.25, 130);
  // Two good lines and the new one. Had the new text been joined to the cut tail, both would be
  // unreadable and the count would stay at 2.
  ASSERT_EQ(ReadHistory(Id).size(), 3u);
  EXPECT_EQ(ReadHistory(Id).back().Size, 130);
  // Rewritten, the file holds its good lines only.
  NoteHistoryWords(Id, {{45000.5, 4}});
  // The new count replaces "-" in the first line, the others keep theirs, and the carriage return
  // of the second is gone.
  EXPECT_EQ(FileLines(), (QList<QByteArray>{"1000001 2023-03-15T12:00:00.000 100 4",
                                            "1000001 2023-03-16T08:30:15.250 120 7",
                                            "1000001 " + TimeText(45002.25) + " 130 -"}));
  EXPECT_EQ(home.Dialogs().Texts("message").size(), 1);
}

TEST(History, AHundredThousandChangesOfOnePageKeepItsLast500AndTheFileSmall) {
  TTestHome home;
  // One older line of another page, which must outlast the trimming that the flood of changes
  // causes.
  AppendHistory(Other, 44990.0, 10);
  qint64 largest = 0;
  for (int k = 0; k < 100000; ++k) {
    // Changes come a minute apart, and the size carries the running number, so the sizes show
    // which lines were kept.
    AppendHistory(Id, 45000.0 + k / 1440.0, k);
    // Measured after each append, to catch the peak just before a rewrite and not only the final
    // size.
    largest = std::max(largest, QFileInfo(HistoryFileName()).size());
  }
  const std::vector<THistoryLine> lines = ReadHistory(Id);
  ASSERT_EQ(lines.size(), static_cast<size_t>(HistoryPerItem));
  // With 500 kept, the sizes run from 99500 to 99999.
  EXPECT_EQ(lines.front().Size, 100000 - HistoryPerItem);
  EXPECT_EQ(lines.back().Size, 99999);
  EXPECT_EQ(TimeText(lines.back().Changed), TimeText(45000.0 + 99999 / 1440.0));
  ASSERT_EQ(ReadHistory(Other).size(), 1u);
  // Rewritten in steps: never much more than what it keeps, a line of some 40 bytes per change.
  EXPECT_LT(largest, 2 * HistoryPerItem * 40);
  NoteHistoryWords(Id, {{lines.back().Changed, 3}});
  // After a forced rewrite, exactly the 500 lines and the one of the other page remain.
  EXPECT_EQ(FileLines().size(), HistoryPerItem + 1);
  EXPECT_EQ(ReadHistory(Id).back().Words, 3);
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(History, AFileChangedBehindTheProgramsBackIsCountedAgain) {
  TTestHome home;
  for (int k = 0; k < 3; ++k) AppendHistory(Id, 45000.0 + k, 10 + k);
  // A count of three lines remembered from the appends is now wrong; the next append has to
  // notice.
  QFile::remove(HistoryFileName());
  AppendHistory(Id, 45010.0, 50);
  ASSERT_EQ(ReadHistory(Id).size(), 1u);
  DropHistory(Id);
  EXPECT_TRUE(ReadHistory(Id).empty());

  // Another program's 700 lines, then one change: the last 500 count, and the rewrite keeps only them.
  QByteArray file;
  // An hour apart, with sizes 0 to 699.
  for (int k = 0; k < 700; ++k)
    file += "1000002 " + TimeText(45000.0 + k / 24.0) + " " + QByteArray::number(k) + " -\n";
  WriteFileBytes(HistoryFileName(), file);
  AppendHistory(Other, 45100.0, 700);
  const std::vector<THistoryLine> lines = ReadHistory(Other);
  ASSERT_EQ(lines.size(), static_cast<size_t>(HistoryPerItem));
  // 701 lines less the last 500 leaves out sizes 0 to 200.
  EXPECT_EQ(lines.front().Size, 201);
  EXPECT_EQ(lines.back().Size, 700);
  // No word count was noted here, so the append itself did the rewrite.
  EXPECT_EQ(FileLines().size(), HistoryPerItem);
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(History, AFullDiskIsToldOnceAndLosesNoLineWrittenBefore) {
  TTestHome home;
  AppendHistory(Id, 45000.0, 10);
  const qint64 before = QFileInfo(HistoryFileName()).size();
  {
    // A line of this test takes 37 bytes, so 20 more let a write begin but not finish.
    TFileSizeLimit limit(before + 20);
    for (int k = 1; k <= 3; ++k) AppendHistory(Id, 45000.0 + k, 10 + k);
  }
  const QStringList notices = home.Dialogs().Texts("message");
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].contains("Error trying to add to the history of changes"))
      << notices[0].toStdString();
  // The limit is gone, and whatever the failed writes left in the file must not run into this
  // line.
  AppendHistory(Id, 45005.0, 15);
  const std::vector<THistoryLine> lines = ReadHistory(Id);
  // The three failed changes are lost, not kept back and added later.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Size, 10);
  EXPECT_EQ(lines[1].Size, 15);
}

TEST_F(HistoryOfRetrievals, TheCopiesAreListedNewestFirstWithWhatIsMissingNamed) {
  Settings.KeepCopies = 5;
  TScriptedServer server;
  TmyOutlineItem* item = AddItem(server.Url("/p"));
  RetrieveEach(item, server, {Page(1), Page(2), Page(3), Page(4), Page(5)});
  const std::vector<TKeptCopy> kept = KeptCopies(item->CacheID);
  ASSERT_EQ(kept.size(), 4u);
  // The copy of version 3 goes behind the program's back; the one of version 2 is cut short.
  QFile::remove(kept[2].FileName);
  WriteFileBytes(kept[1].FileName, "cut");
  std::vector<THistoryLine> lines = ReadHistory(item->CacheID);
  NoteHistoryWords(item->CacheID, {{lines.back().Changed, 6}});
  // Read again, since the lines fetched before do not carry the new word count.
  lines = ReadHistory(item->CacheID);

  const std::vector<THistoryCopy> copies =
      HistoryCopies(item->CacheID, lines, item->LastChanged, item->DataSize);
  // The current copy and four older ones; version 3 keeps its row through its history line
  // although its file is gone.
  ASSERT_EQ(copies.size(), 5u);
  EXPECT_TRUE(copies[0].Current);
  EXPECT_EQ(copies[0].Words, 6);
  ASSERT_TRUE(copies[0].Recorded.has_value());
  EXPECT_NEAR(*copies[0].Recorded, item->LastChanged, 0.5 / 86400000);
  // The rows run from newest to oldest. Version 1 has no recorded time, because a first retrieval
  // writes no line.
  const struct {
    int Version;
    const char* Problem;
    bool Recorded;
  } expected[] = {
      {5, "", true}, {4, "", true}, {3, "it is missing", true}, {2, "it is cut short", true}, {1, "", false}};
  for (size_t row = 0; row < copies.size(); ++row) {
    const THistoryCopy& copy = copies[row];
    // The row of the cut copy still shows the full size, not the three bytes now in its file.
    EXPECT_EQ(copy.Size, Page(expected[row].Version).size()) << row;
    EXPECT_EQ(copy.Problem, expected[row].Problem) << row;
    EXPECT_EQ(copy.Recorded.has_value(), expected[row].Recorded) << row;
    // The first row has no newer one to compare with.
    if (row > 0) {
      EXPECT_LT(copy.Changed, copies[row - 1].Changed) << row;
    }
  }
  EXPECT_TRUE(copies[2].FileName.isEmpty());
  EXPECT_EQ(copies[4].FileName, kept[0].FileName);
}
