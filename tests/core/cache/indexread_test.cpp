// The cache index as the next start reads it from disk: index.txt read as far as each line goes, then
// the journal of the changes since, applied in order and only onto the index it extends.
#include "cache/indexread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/datetime.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "model/kestitem.h"
#include "testsupport.h"

namespace {

// Writes the one date into both date fields, so a case that passes a new date changes both of
// them.
QString Line(qint32 Id, TDateTime Changed, const QString& Path = "http://p/", const QString& Title = "T") {
  return QString::number(Id) + '=' + DateTimeToText(Changed) + '|' + DateTimeToText(Changed) + '|' + Path +
         '|' + Title;
}

// The counter, 1000003, stands above both ids, so a case can tell a counter left alone from one
// raised by a new id. The anchor is taken from these very bytes; the list called original in the
// test repeats the lines by hand and must be changed along with them.
const QByteArray Index = IndexBytes({"LastID=1000003", Line(1000001, 45000.0), Line(1000002, 45000.0)});

TEST(IndexJournal, ItsLinesExtendOnlyTheIndexTheyWereWrittenFor) {
  const QByteArray anchor = JournalAnchor(IndexFingerprint(Index));
  const QByteArray newer = JournalLine(Line(1000001, 45001.0));
  // A copy's line carries the fingerprint of the bytes that were about to be stored. It may be
  // applied only if the file in place has that fingerprint, otherwise the index would describe a
  // copy that never arrived.
  const QByteArray copy = JournalCopy(1000002, CopyFingerprint("new copy"), Line(1000002, 45002.0));
  const QByteArray fresh = JournalLine(Line(1000009, 45003.0, "http://new/"));
  // Answers as the disk would with these bytes in place, whatever id is asked for. The inner
  // lambda holds the bytes by value because it outlives the call that made it.
  const auto copyAt = [](QByteArray Copy) {
    return [Copy](qint32, QByteArrayView Fingerprint) { return Fingerprint == CopyFingerprint(Copy); };
  };
  const QStringList original = {"LastID=1000003", Line(1000001, 45000.0), Line(1000002, 45000.0)};
  const struct {
    const char* Case;
    QByteArray Journal;
    TCopyInPlace InPlace;
    QStringList Lines;
    int Applied;
    // Set when lines follow the anchor of another index and no anchor of this one is found. An
    // anchor alone leaves it false, as no change is lost with it.
    bool OtherIndex;
    // Counts lines that make no sense between good ones. A last line without its ending, and a
    // copy line whose file is not in place, are left out without being counted.
    int Damaged;
  } cases[] = {
      {"none", {}, {}, original, 0, false, 0},
      {"lines in order, a new id raising the counter",
       anchor + newer + copy + fresh,
       copyAt("new copy"),
       {"LastID=1000009", Line(1000001, 45001.0), Line(1000002, 45002.0),
        Line(1000009, 45003.0, "http://new/")},
       3,
       false,
       0},
      {"a kill before the new copy was renamed into place", anchor + copy, copyAt("old copy"), original, 0,
       false, 0},
      {"a cut last line",
       anchor + newer + fresh.chopped(3),
       {},
       {"LastID=1000003", Line(1000001, 45001.0), Line(1000002, 45000.0)},
       1,
       false,
       0},
      {"a damaged line among good ones",
       anchor + "1000001=cut|\r\ngarbage\r\n" + newer,
       {},
       {"LastID=1000003", Line(1000001, 45001.0), Line(1000002, 45000.0)},
       1,
       false,
       2},
      // Written before a write of the index that failed: what follows still extends this index.
      {"the anchor of an index that was never written",
       anchor + JournalAnchor("feed") + newer,
       {},
       {"LastID=1000003", Line(1000001, 45001.0), Line(1000002, 45000.0)},
       1,
       false,
       0},
      // The index was written after these lines, and the journal not yet begun afresh.
      {"lines before the anchor of this index",
       JournalAnchor("feed") + newer + anchor,
       {},
       original,
       0,
       false,
       0},
      {"from another index", JournalAnchor("feed") + newer + fresh, {}, original, 0, true, 0},
      {"only the anchor of another index", JournalAnchor("feed"), {}, original, 0, false, 0},
  };
  for (const auto& c : cases) {
    // In the second case the three lines give Applied 3, and id 1000009 lifts LastID from 1000003
    // to 1000009. Where a line comes before the anchor of this index, its change is already in the
    // index and Applied stays 0.
    const TIndexRead read = ReadCacheIndex(Index, c.Journal, c.InPlace);
    EXPECT_EQ(read.Lines, c.Lines) << c.Case;
    EXPECT_EQ(read.Applied, c.Applied) << c.Case;
    EXPECT_EQ(read.OtherIndex, c.OtherIndex) << c.Case;
    EXPECT_EQ(read.JournalDamaged, c.Damaged) << c.Case;
    EXPECT_EQ(read.Damaged, 0) << c.Case;
  }
}

TEST(IndexLines, ADamagedLineKeepsItsIdPathAndTitleAndLosesOnlyItsDates) {
  const QString never = DateTimeToText(Never);
  const QString date = DateTimeToText(45000.0);
  const struct {
    // Only the first three bars part fields, so the title T|x keeps its own bar. Fields that are
    // absent read as empty and a date that cannot be read becomes Never, but without a numeric id
    // nothing can be kept.
    QString Line;
    QString Read;  // empty: dropped
  } cases[] = {
      {"1000004=24 Dec", "1000004=" + never + '|' + never + "||"},
      {"1000005=" + date + "|31.31.31|http://p/a|T|x", "1000005=" + date + '|' + never + "|http://p/a|T|x"},
      {"1000006=xx|" + date + "|http://p/b", "1000006=" + never + '|' + date + "|http://p/b|"},
      {"10000x7=" + date + '|' + date + "|http://p/c|C", ""},
      {"no equals sign", ""},
  };
  QStringList lines{"LastID=1000007"}, expected{"LastID=1000007"};
  for (const auto& c : cases) {
    lines << c.Line;
    if (!c.Read.isEmpty()) expected << c.Read;
  }
  const TIndexRead read = ReadCacheIndex(IndexBytes(lines), {}, {});
  EXPECT_EQ(read.Lines, expected);
  EXPECT_EQ(read.Damaged, 5);
  EXPECT_EQ(ReadCacheIndex(IndexBytes(read.Lines), {}, {}).Damaged, 0) << "mended lines read whole";
}

// What the disk holds at a kill: the index and journal as they are now, read by a new start elsewhere.
class KilledStart {
 public:
  // Copies the files first, then turns the globals to the copy, since the new TmyCache reads from
  // CacheDir as it is made. The running cache is set aside and not deleted: a killed program runs
  // no destructors, so none may run here on its behalf.
  explicit KilledStart(const TTestHome& Home) : Folder(Home.Path("after-kill")) {
    QDir().mkpath(Folder);
    for (const QString& name : QDir(CacheDir).entryList(QDir::Files))
      QFile::copy(CacheDir + '/' + name, Folder + '/' + name);
    Running = Cache;
    Dir = CacheDir;
    CacheDir = Folder;
    Cache = new TmyCache();
  }
  ~KilledStart() {
    // Deleted while CacheDir still names the copied folder, so that anything written on the way
    // out lands there and not among the running cache's files.
    delete Cache;
    Cache = Running;
    CacheDir = Dir;
  }
  QString Folder;

 private:
  TmyCache* Running;
  QString Dir;
};

std::unique_ptr<TmyKestrineItem> Page(const QByteArray& Copy, TDateTime Changed) {
  auto item = std::make_unique<TmyKestrineItem>(nullptr);
  DrawCacheID(item.get());
  item->Path = "http://p/" + QString::number(item->CacheID);
  item->Data = Copy;
  item->DataSize = static_cast<qint32>(Copy.size());
  item->LastChanged = Changed;
  return item;
}

TEST(IndexJournal, AKillBeforeTheIndexIsWrittenLosesNoChangeAndInventsNone) {
  TTestHome home;
  auto stored = Page("first copy", 45000.0);
  ASSERT_FALSE(WriteCacheFile(stored.get()));
  // Writes the index in full and begins the journal afresh with the anchor of that index. The
  // changes below are therefore found in the journal alone at the kill.
  Cache->TimedWriteBack();
  EXPECT_EQ(ReadFileBytes(CacheJournalFileName()),
            JournalAnchor(IndexFingerprint(ReadFileBytes(CacheIndexFileName()))))
      << "a full write empties the journal";
  // Changes after the last write of the index: a new copy, a read mark, a new page.
  stored->Data = "second copy";
  stored->LastChanged = 45001.0;
  ASSERT_FALSE(WriteCacheFile(stored.get()));
  stored->LastSeen = 45001.0;
  Cache->UpdateCacheIndexItem(stored.get());
  auto fresh = Page("fresh copy", 45002.0);
  ASSERT_FALSE(WriteCacheFile(fresh.get()));
  // A copy whose file could not be put in place after its line was noted: the rename is refused.
  auto blocked = Page("blocked copy", 45003.0);
  QDir().mkpath(CacheFileName(blocked.get()) + "/in-the-way");
  // True means the write failed, the reverse of what the ASSERT_FALSE calls expect.
  EXPECT_TRUE(WriteCacheFile(blocked.get()));
  const QString expected[] = {Cache->Value(QString::number(stored->CacheID)),
                              Cache->Value(QString::number(fresh->CacheID))};
  {
    const KilledStart restarted(home);
    EXPECT_EQ(Cache->Value(QString::number(stored->CacheID)), expected[0]);
    EXPECT_EQ(Cache->Value(QString::number(fresh->CacheID)), expected[1]);
    EXPECT_FALSE(Cache->HasCacheIndexItem(blocked->CacheID)) << "no line without its copy";
    // The blocked page drew its id after the fresh one, yet its skipped line does not raise the
    // counter.
    EXPECT_EQ(Cache->LastID, fresh->CacheID);
    EXPECT_EQ(home.Dialogs().Texts("message").size(), 1) << "the refused copy's, and nothing from the start";
    // Applied at start, and so written: the index alone now holds them.
    EXPECT_TRUE(QString::fromUtf8(ReadFileBytes(CacheIndexFileName())).contains(expected[1]));
  }
}

TEST(IndexJournal, OneFromAnotherIndexIsKeptAsideUnappliedWithOneNotice) {
  TTestHome home;
  auto stored = Page("copy", 45000.0);
  ASSERT_FALSE(WriteCacheFile(stored.get()));
  const QByteArray journal = ReadFileBytes(CacheJournalFileName());
  delete Cache;
  Cache = nullptr;
  const QByteArray index = ReadFileBytes(CacheIndexFileName());
  // An index.txt put back from elsewhere, with the journal of the run that wrote the other one.
  WriteFileBytes(CacheIndexFileName(), "LastID=1000001\r\n");
  WriteFileBytes(CacheJournalFileName(), journal);
  Cache = new TmyCache();
  EXPECT_FALSE(Cache->HasCacheIndexItem(stored->CacheID));
  const QStringList aside = QDir(CacheDir).entryList({"index.journal.unapplied-*"});
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(ReadFileBytes(CacheDir + '/' + aside[0]), journal);
  EXPECT_EQ(home.Dialogs().Texts("message"),
            QStringList{"The cache index journal " + CacheJournalFileName() +
                        " was not applied: it was written for another version of the index. It is kept as " +
                        CacheDir + '/' + aside[0] + "."});
  EXPECT_NE(index, ReadFileBytes(CacheIndexFileName()));
}

TEST(IndexLines, ADamagedLineIsToldOnceAtStartAndItsPageKeepsItsId) {
  TTestHome home(false);
  EnsureCacheIndex();
  // The text 24 Dec is no date and no bar follows, so both dates are lost and path and title read
  // as empty, while the id survives.
  WriteFileBytes(CacheIndexFileName(), "LastID=1000004\r\n1000004=24 Dec\r\n");
  Cache = new TmyCache();
  EXPECT_EQ(home.Dialogs().Texts("message"),
            QStringList{"1 lines of the cache index could not be read fully; their pages keep their copies, "
                        "but their change dates are lost."});
  EXPECT_EQ(Cache->GetCacheIndexPath(1000004), "") << "no path: a document's item keeps the id";
  EXPECT_TRUE(Cache->HasCacheIndexItem(1000004));
  delete Cache;
  Cache = new TmyCache();
  EXPECT_EQ(home.Dialogs().Texts("message").size(), 1) << "mended on disk, so told once";
}

}  // namespace

// Both functions must give the same lower-case hex text. Journals already on disk hold such texts,
// so with another hash or spelling their anchors would match no index and their lines would go
// unapplied.
TEST(IndexJournal, FingerprintsAreTheSha1OfTheBytesSoAnyVersionReadsAnothersJournal) {
  const struct {
    QByteArray Bytes;
    const char* Hex;
  } cases[] = {{"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
               {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
               {QByteArray(100000, 'a'), "c4d4b30851182fc4eb8675494d42fd7f17e29c93"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CopyFingerprint(c.Bytes), c.Hex) << c.Bytes.size();
    EXPECT_EQ(IndexFingerprint(c.Bytes), c.Hex) << c.Bytes.size();
  }
}
