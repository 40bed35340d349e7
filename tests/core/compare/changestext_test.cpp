/*
 * Checks the view that shows what changed in a page since an earlier copy: the difference text
 * with its changed regions, a summary line and, for feeds, the entries that changed. ChangesText
 * gets the earlier copy, or the reason there is none, a date and the current copy, and works on
 * the text of the bodies, not on raw responses.
 */
#include "compare/changestext.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

QByteArray Response(const QByteArray& Body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + Body;
}

}  // namespace

TEST(ChangesText, ComparesThePlainTextOfTheBodiesAndCountsTheChanges) {
  const TDateTime seen = 46378.0 + (8 * 60 + 14) / 1440.0;  // Tue 22 Dec 2026, 08:14
  const TChangesText view = ChangesText(Response("<title>News</title><p>one <b>two</b> three four"), {}, seen,
                                        Response("<title>News</title><p>one two 3 four<p>five"));
  ASSERT_EQ(view.Diff.Regions.size(), 2u);
  const TDiffSpan& first = view.Diff.Regions[0];
  // Old and new words stand side by side in one text, the old ones first, so one region covers
  // both.
  EXPECT_EQ(view.Diff.Text.mid(first.Start, first.Length), "three 3");
  EXPECT_EQ(view.Diff.Text.mid(view.Diff.Regions[1].Start), "five");
  EXPECT_FALSE(view.Diff.Text.contains("HTTP"));
  // Taken from the system locale because the summary's day name is too; in Qt, day 2 is Tuesday.
  const QString day = QLocale::system().dayName(2, QLocale::ShortFormat);
  EXPECT_EQ(view.Summary, "2 changes since " + day + " 26/12/22 08:14");
}

TEST(ChangesText, WithoutAnEarlierCopyItSaysWhyAndShowsTheCurrentOne) {
  const TChangesText view = ChangesText(std::nullopt, "it is cut short", Never, Response("<p>now</p>"));
  EXPECT_EQ(view.Summary, "No earlier copy to compare with (it is cut short); this is the current copy.");
  EXPECT_EQ(view.Diff.Text, "\nnow");
  EXPECT_TRUE(view.Diff.Regions.empty());
}

TEST(ChangesText, CopiesInDifferentCharacterSetsCompareAsCharacters) {
  // The same word once in UTF-8 and once in Latin-1 bytes reads the same.
  const TChangesText view = ChangesText(Response("caf\xc3\xa9 old"), {}, 46380.0, Response("caf\xe9 new"));
  // The byte E9 alone is not valid UTF-8, so each copy must be decoded by its own character set.
  // Otherwise the first word would count as a change too.
  ASSERT_EQ(view.Diff.Regions.size(), 1u);
  EXPECT_EQ(view.Diff.Text, QString::fromUtf8("caf\xc3\xa9 old new"));
}

TEST(ChangesText, AFeedComparedAsTextListsItsEntriesThatChanged) {
  const auto feed = [](const QByteArray& Items) {
    return "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n\r\n<rss><channel>" + Items +
           "</channel></rss>";
  };
  const QByteArray earlier = feed("<item><guid>1</guid><title>Old</title></item>");
  const QByteArray current =
      feed("<item><guid>2</guid><title>New</title></item><item><guid>1</guid><title>Old</title></item>");
  TCompareRules text;
  text.CompareMode = CompareText;
  const TChangesText view = ChangesText(earlier, {}, 46380.0, current, text);
  ASSERT_TRUE(view.Feed);
  // Entry 1 has moved to second place but keeps its guid, so only entry 2 is new.
  ASSERT_EQ(view.Feed->Added.size(), 1u);
  EXPECT_EQ(view.Feed->Added[0].Title, "New");
  EXPECT_TRUE(view.Summary.startsWith("1 change since ")) << view.Summary.toStdString();
  // Compared by its bytes, the feed is a text like any other.
  TCompareRules bytes;
  bytes.CompareMode = CompareBytes;
  EXPECT_FALSE(ChangesText(earlier, {}, 46380.0, current, bytes).Feed);
}
