// Earlier copies kept over real retrievals from a scripted server on 127.0.0.1.
#include "cache/keptcopies.h"

#include <QDir>

#include "cache/cachefile.h"
#include "retrieval_fixture.h"

namespace {

// The number in the body makes two versions differ where it counts, so retrieving the next one is
// a change.
QByteArray Page(int Version) {
  return HttpResponse("<p>version " + QByteArray::number(Version) + "</p>");
}

}  // namespace

TEST_F(RetrievalTest, KeepCopiesHoldsThatManyCopiesWithTheirChangeTimes) {
  for (const int keep : {1, 2, 5}) {
    Settings.KeepCopies = keep;
    // A new server and a new item for each setting keep the copies of one round out of the next.
    TScriptedServer server;
    for (int version = 1; version <= 7; ++version) server.Responses.push_back(Page(version));
    TmyOutlineItem* item = AddItem(server.Url("/p"));
    std::vector<TDateTime> changes;
    for (int version = 1; version <= 7; ++version) {
      // Gives each change a time of its own, which is what tells the kept copies apart below.
      Home.Clock().AdvanceSeconds(60);
      Retrieve(item);
      ASSERT_TRUE(item->Changed);
      changes.push_back(item->LastChanged);
    }
    EXPECT_EQ(ReadFileBytes(CacheFileName(item)), Page(7)) << keep;
    const std::vector<TKeptCopy> kept = KeptCopies(item->CacheID);
    // The setting counts the current copy too: 5 leaves four earlier ones, and 1 leaves none.
    ASSERT_EQ(kept.size(), static_cast<size_t>(keep - 1)) << keep;
    for (size_t k = 0; k < kept.size(); ++k) {
      // Oldest first: with 5 kept, versions 3 to 6.
      const int version = 7 - keep + 1 + static_cast<int>(k);
      // The name holds the time to the millisecond.
      EXPECT_NEAR(kept[k].Changed, changes[static_cast<size_t>(version - 1)], 0.5 / 86400000) << keep;
      EXPECT_EQ(ReadKeptCopy(kept[k]).Data, Page(version)) << keep;
    }
  }
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

TEST_F(RetrievalTest, AnUnchangedRetrievalKeepsNothingAndAChangeKeepsTheCopyOnDisk) {
  Settings.KeepCopies = 3;
  TScriptedServer server;
  // The second differs only in its Date line, so memory holds it while the cache file keeps the first.
  server.Responses = {Page(1), HttpResponse("<p>version 1</p>", "Tue, 17 Dec 1996 08:00:01 GMT"), Page(2)};
  TmyOutlineItem* item = AddItem(server.Url("/p"));
  Retrieve(item);
  const TDateTime firstChange = item->LastChanged;
  Home.Clock().AdvanceSeconds(60);
  Retrieve(item);
  // Only a counted change sets the old copy aside, so after this retrieval there is still nothing
  // kept.
  EXPECT_FALSE(item->Changed);
  EXPECT_TRUE(KeptCopies(item->CacheID).empty());
  Home.Clock().AdvanceSeconds(60);
  Retrieve(item);
  const std::vector<TKeptCopy> kept = KeptCopies(item->CacheID);
  ASSERT_EQ(kept.size(), 1u);
  // The copy carries the time at which its own content was found, not the time at which Page(2)
  // replaced it, and its bytes still have the first Date line.
  EXPECT_NEAR(kept[0].Changed, firstChange, 0.5 / 86400000);
  EXPECT_EQ(ReadKeptCopy(kept[0]).Data, Page(1));
}

TEST_F(RetrievalTest, TheCompareNoteSaysWhereItCountedOrWhatItExcused) {
  // Differences in the header count with this off, yet the one in the Date line is still excused,
  // as the second note shows.
  Settings.IgnoreHeaderChanges = false;
  TScriptedServer server;
  server.Responses = {Page(1), HttpResponse("<p>version 1</p>", "Tue, 17 Dec 1996 08:00:01 GMT"), Page(2)};
  TmyOutlineItem* item = AddItem(server.Url("/p"));
  Retrieve(item);
  EXPECT_EQ(item->CompareNote, "First copy: there was no earlier copy to compare with.");
  Retrieve(item);
  EXPECT_EQ(item->CompareNote,
            "Unchanged: the bytes differed only in the status line or up to the Date line.");
  Retrieve(item);
  // ChangePos is an offset into the whole answer, so the header lines are counted as well. The
  // line breaks before it plus one give the line number, and the note quotes that whole line, not
  // just the differing digit.
  const int line = static_cast<int>(Page(2).left(item->ChangePos).count('\n')) + 1;
  EXPECT_EQ(item->CompareNote,
            QString("First counted difference: body, byte %1, line %2: \"<p>version 2</p>\"")
                .arg(item->ChangePos)
                .arg(line));
}
