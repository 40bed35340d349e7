/*
 * Checks how two stored responses are compared byte by byte, which differences count, and where
 * the first counted one lies. The bytes up to the end of the new copy's Date line are passed over;
 * with the header ignored, comparing starts at the blank line of each copy. IsTimeText decides
 * whether a difference belongs to a time of day and may be skipped. The table goes through
 * CompareCopies, and the later tests pin the helper searches.
 */
#include "compare/changes.h"

#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

struct TChangeCase {
  const char* Name;
  QByteArray Old;
  QByteArray New;
  bool IgnoreHeaderChanges;
  bool IgnoreTimeText;
  bool Changed;
  // Offset in the new copy of the first byte that counts as changed, 0 if there is no change.
  qint32 ChangePos;
};

// Puts a line on each side of the Date line, so a date of another length shifts the line after it.
QByteArray Page(const QByteArray& Body, const QByteArray& Date = "Mon, 16 Dec 1996 11:25:53 GMT") {
  return HttpResponse(Body, Date, "Server: test/1.0\r\n", "Last-Modified: x\r\n");
}

}  // namespace

TEST(Changes, DecisionsAndPositions) {
  const QByteArray body = "<p>at 11:25:53 pm today</p>";
  const QByteArray page = Page(body);
  const qint32 bodyAt = static_cast<qint32>(page.indexOf("<p>"));
  const QByteArray longerDate = Page(body, "Tuesday, 17 Dec 1996 09:00:00 GMT");
  const TChangeCase cases[] = {
      {"same", page, page, false, false, false, 0},
      {"date value, same length", page, Page(body, "Tue, 17 Dec 1996 09:00:00 GMT"), false, false, false, 0},
      {"date value, longer, header kept", page, longerDate, false, false, true,
       static_cast<qint32>(longerDate.indexOf("Last-Modified"))},
      {"date value, longer, header ignored", page, longerDate, true, false, false, 0},
      {"date line last and longer: the walk goes on past the header",
       "HTTP/1.0 200 OK\r\nDate: Mon\r\n\r\nsame", "HTTP/1.0 200 OK\r\nDate: Tuesday\r\n\r\nsame", false,
       false, true, 32},
      {"line before the date", HttpResponse(body, "d", "Server: a\r\n"),
       HttpResponse(body, "d", "Server: b\r\n"), false, false, false, 0},
      {"line after the date, header kept", HttpResponse(body, "d", "", "Server: a\r\n"),
       HttpResponse(body, "d", "", "Server: b\r\n"), false, false, true,
       static_cast<qint32>(HttpResponse(body, "d", "", "Server: a\r\n").indexOf("a\r\n"))},
      {"line after the date, header ignored", HttpResponse(body, "d", "", "Server: a\r\n"),
       HttpResponse(body, "d", "", "Server: b\r\n"), true, false, false, 0},
      {"body byte", page, Page("<p>at 11:25:53 pm todaY</p>"), true, false, true,
       bodyAt + static_cast<qint32>(body.indexOf("y<"))},
      {"longer", page, page + "more", true, false, true, static_cast<qint32>(page.size())},
      {"cut short", page, page.left(page.size() - 4), true, false, false, 0},
      {"time text between blanks", page, Page("<p>at 11:26:02 pm today</p>"), true, true, false, 0},
      {"time text counted without the option", page, Page("<p>at 11:26:02 pm today</p>"), true, false, true,
       bodyAt + 10},
      {"time text after a tag", Page("<p>11:25:53 pm</p>"), Page("<p>11:26:02 pm</p>"), true, true, true,
       bodyAt + 7},
      {"new byte a blank", Page("<p>a-b</p>"), Page("<p>a b</p>"), true, true, false, 0},
      {"date with slashes", Page("<p>on 12/21/96 then</p>"), Page("<p>on 12/22/96 then</p>"), true, true,
       true, bodyAt + 10},
      {"no status line", "abcdef", "abXdef", false, false, true, 2},
      {"no status line, first byte", "abcdef", "Xbcdef", false, false, false, 0},
      {"no blank line in the new copy", "HTTP/1.0 200\r\nA: 1", "HTTP/1.0 200\r\nA: 2", true, false, true,
       17},
  };
  // After a longer Date line the copies are not realigned, and bytes at equal offsets are
  // compared: in the case that ends at 32 the new copy has the blank line's carriage return there
  // and the old one the m of same. A new copy that merely ends early is no change, while extra
  // bytes are one, at the old size.
  for (const TChangeCase& c : cases) {
    // CompareCopies takes the new copy first, while the table lists the old one first.
    const TChange change = CompareCopies(c.New, c.Old, c.IgnoreHeaderChanges, c.IgnoreTimeText);
    EXPECT_EQ(change.Changed, c.Changed) << c.Name;
    EXPECT_EQ(change.ChangePos, c.ChangePos) << c.Name;
  }
}

TEST(Changes, WithTheHeaderIgnoredTheBlankLineIsWhereBothStart) {
  // The old copy's header is longer; the pages themselves are the same.
  const QByteArray old = "HTTP/1.0 200 OK\r\nServer: a longer name\r\n\r\nbody";
  const QByteArray now = "HTTP/1.0 200 OK\r\nServer: b\r\n\r\nbody";
  EXPECT_FALSE(CompareCopies(now, old, true, false).Changed);
  // With the header kept, the bytes first differ at offset 25, the start of the server's name.
  EXPECT_TRUE(CompareCopies(now, old, false, false).Changed);
}

TEST(Changes, SearchesStopAtTheFirstZeroByteAndSkipTheLastByte) {
  EXPECT_EQ(FindInCopy("ab\nDate: x", "\nDate:"), 2);
  EXPECT_EQ(FindInCopy(QByteArray("ab\0\nDate: x", 11), "\nDate:"), -1);
  EXPECT_EQ(FindInCopy("abc", "bc"), -1);  // it would need the last byte
  EXPECT_EQ(FindInCopy("abcd", "bc"), 1);
  // A zero byte in the header hides the Date line, so the header counts in full.
  const char raw[] = "HTTP/1.0 200 OK\r\nX: \0\r\nDate: a\r\n\r\nbody";
  // The length is passed because the text holds a zero byte; sizeof counts the closing zero too,
  // hence the minus 1.
  EXPECT_EQ(FindDateLineEnd(QByteArray(raw, sizeof raw - 1)), 0);
}

TEST(Changes, DateLineEndProtectsUpToItsLineFeed) {
  const QByteArray page = HttpResponse("body", "d", "Server: s\r\n", "X: y\r\n");
  EXPECT_EQ(FindDateLineEnd(page), page.indexOf("d\r\n") + 2);
  EXPECT_EQ(FindDateLineEnd("HTTP/1.0 200 OK\r\n\r\nDate: in the body\r\n"), 0);
  EXPECT_EQ(FindDateLineEnd(" HTTP/1.0 200 OK\r\nDate: d\r\n\r\n"), 0);
}

TEST(Changes, TimeTextLooksBothWaysWithinKBytes) {
  const QByteArray text = "at 11:26:02 pm";
  // The 6 stands at offset 7. With k = 2 only offsets 5 to 9 are looked at, all time text; with k
  // = 7 the blanks at 2 and 11 end the search first.
  const qsizetype q = text.indexOf("6");
  EXPECT_TRUE(IsTimeText(text, q, q));        // blanks on both sides
  EXPECT_TRUE(IsTimeText(text, q, 0));        // nothing compared before it
  EXPECT_TRUE(IsTimeText(text, q, 2));        // k bytes each way without leaving time text
  EXPECT_FALSE(IsTimeText("0x11:26", 5, 5));  // runs into the letter x
  EXPECT_FALSE(IsTimeText("a 11:26", 6, 6));  // runs past the end
}
