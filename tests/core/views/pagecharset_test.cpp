/*
 * Checks how a retrieved page becomes readable text: PageCharset picks the character set from the
 * header, a meta tag or the bytes themselves, and DecodeTextView decodes a view with it while
 * carrying the position of the change along. Shown runs that whole path for the decoding tests.
 * Positions go in as byte offsets into the response and come out as UTF-16 positions in the shown
 * text.
 */
#include "views/pagecharset.h"

#include <gtest/gtest.h>

namespace {

// Header brings its own line ends, so the CR LF added after it forms the empty line that ends the
// header.
QByteArray Response(const QByteArray& Header, const QByteArray& Body) {
  return "HTTP/1.0 200 OK\r\n" + Header + "\r\n" + Body;
}

QByteArray CharsetOf(const QByteArray& Data) {
  return PageCharset(Data, FindHeaderEnd(Data));
}

// The plain view gets the body alone, so the header length is taken off the position too; the
// source view keeps the header and the offset as given.
TShownText Shown(const QByteArray& Data, int ChangePos, bool Plain) {
  const THeaderEnd header = FindHeaderEnd(Data);
  const std::optional<TTextView> view =
      Plain ? PlainText(QByteArrayView(Data).sliced(header.HeaderLen), ChangePos - header.HeaderLen)
            : HtmlSourceText(Data, ChangePos);
  return DecodeTextView(view.value(), PageCharset(Data, header));
}

}  // namespace

// A declared name that cannot be used counts as none, and the search goes on. Without a usable
// name the bytes decide: C3 A9 is valid UTF-8, while E9 before a space is not and gives
// WINDOWS-1252.
TEST(PageCharset, TakesTheHeaderThenTheMetaThenUtf8ThenWindows1252) {
  struct TCase {
    QByteArray Data;
    QByteArray Charset;
  };
  for (const TCase& c : {
           TCase{Response("Content-Type: text/html; charset=KOI8-R\r\n", "<meta charset=utf-8>"), "koi8-r"},
           TCase{Response("content-type: text/html;charset = \"ISO-8859-2\"\r\n", ""), "iso-8859-2"},
           TCase{Response("", "<html><META http-equiv=Content-Type content='text/html; charset=Shift_JIS'>"),
                 "shift_jis"},
           TCase{Response("", "<p>charset=koi8-r outside a meta tag<meta charset=\"euc-jp\">"), "euc-jp"},
           TCase{Response("", "caf\xc3\xa9"), "UTF-8"},
           TCase{Response("", "caf\xe9 au lait"), "WINDOWS-1252"},
           // Latin-1 labels read as their superset, as browsers do.
           TCase{Response("Content-Type: text/html; charset=iso-8859-1\r\n", ""), "WINDOWS-1252"},
           // Names nobody knows, names that are no names, and encodings that do not keep ASCII.
           TCase{Response("Content-Type: text/html; charset=x-nobody-knows\r\n", "caf\xc3\xa9"), "UTF-8"},
           TCase{Response("Content-Type: text/html; charset=../../etc/passwd\r\n", "caf\xe9!"),
                 "WINDOWS-1252"},
           TCase{Response("Content-Type: text/html; charset=UTF-16\r\n", "<meta charset=IBM037>x"), "UTF-8"},
           // A response is never cut short: an unfinished last character is no UTF-8.
           TCase{Response("", "caf\xc3\xa9 \xe2\x82"), "WINDOWS-1252"},
       }) {
    SCOPED_TRACE(c.Data.toStdString());
    EXPECT_EQ(CharsetOf(c.Data), c.Charset);
  }
}

TEST(DecodeTextView, KeepsTheChangeOnItsCharacterAfterMultiByteText) {
  // Two-byte and three-byte characters, and one outside the BMP (two UTF-16 units), before the change.
  const QByteArray body = "<title>Caf\xc3\xa9</title><p>\xe2\x82\xac \xf0\x9f\x98\x80 Zebra";
  const QByteArray data = Response("Content-Type: text/html; charset=utf-8\r\n", body);
  // Up to here the accented e takes two bytes for one UTF-16 unit, the euro sign three for one and
  // the last character four for two, so these alone put the byte offset five ahead.
  const int change = int(data.indexOf("Zebra"));
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain);
    const TShownText shown = Shown(data, change, plain);
    ASSERT_TRUE(shown.ChangePos.has_value());
    EXPECT_EQ(shown.Text.mid(*shown.ChangePos, 5), "Zebra");
    EXPECT_TRUE(shown.Text.contains(QString::fromUtf8("Caf\xc3\xa9")));
    EXPECT_TRUE(shown.Text.contains(QString::fromUtf8("\xe2\x82\xac \xf0\x9f\x98\x80")));
  }
}

TEST(DecodeTextView, ReadsWindows1252AndOtherDeclaredSets) {
  // No set is declared and 0x93 cannot start a UTF-8 character, so this falls back to
  // Windows-1252, where 0x93 and 0x94 are curly quotes.
  const QByteArray latin = Response("", "\x93quoted\x94 caf\xe9 Zebra");
  TShownText shown = Shown(latin, int(latin.indexOf("Zebra")), false);
  EXPECT_TRUE(shown.Text.endsWith(QString::fromUtf8("\xe2\x80\x9cquoted\xe2\x80\x9d caf\xc3\xa9 Zebra")));
  EXPECT_EQ(shown.Text.mid(shown.ChangePos.value(), 5), "Zebra");

  const QByteArray koi8 =
      Response("Content-Type: text/html; charset=koi8-r\r\n", "\xf0\xd2\xc9\xd7\xc5\xd4 X");
  shown = Shown(koi8, int(koi8.indexOf('X')), true);
  EXPECT_EQ(shown.Text, QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 X"));
  // Six letters of one byte each and a space stand before the X.
  EXPECT_EQ(shown.ChangePos, 7);
}

TEST(DecodeTextView, TheListBulletStaysABulletInEveryCharacterSet) {
  for (const QByteArray& header : {QByteArray("Content-Type: text/html; charset=utf-8\r\n"), QByteArray(),
                                   QByteArray("Content-Type: text/html; charset=koi8-r\r\n")}) {
    // The plain view marks an item with byte 0x95, a bullet in Windows-1252 but a stray byte in
    // UTF-8 and a different character in KOI8-R, so decoding it like the page's own text would
    // lose the bullet.
    const TShownText shown = Shown(Response(header, "<ul><li>one<li>two"), 0, true);
    EXPECT_EQ(shown.Text, QString::fromUtf8("\n\xe2\x80\xa2 one\n\xe2\x80\xa2 two"));
  }
}

TEST(DecodeTextView, ShowsLineEndsOnceAndZeroAndDamagedBytesReadably) {
  // The source view turns the header's CR LF into CR CR LF; both are one line end, as is a lone CR.
  static const char body[] = "one\rtwo\nthree\0four \xc3\x28 Z";
  // The length comes from the array because the text holds a zero byte, where a plain char pointer
  // would end.
  const QByteArray data =
      Response("Content-Type: text/html; charset=utf-8\r\n", QByteArray(body, sizeof body - 1));
  const TShownText shown = Shown(data, int(data.indexOf('Z')), false);
  EXPECT_EQ(shown.Text,
            QString::fromUtf8(
                "HTTP/1.0 200 OK\nContent-Type: text/html; charset=utf-8\n\none\ntwo\nthree\xef\xbf\xbd"
                "four \xef\xbf\xbd( Z"));
  EXPECT_EQ(shown.ChangePos, shown.Text.size() - 1);

  // The change on a line end lands on the line end; one past the data lands at the end.
  const QByteArray lines = "a\r\nb";
  TShownText atLineEnd = Shown(lines, 1, false);
  EXPECT_EQ(atLineEnd.Text, "a\nb");
  EXPECT_EQ(atLineEnd.ChangePos, 1);
  // 3 is the length of the shown text, in which CR LF counts once.
  EXPECT_EQ(Shown(lines, 99, false).ChangePos, 3);
  // Offset 3 lies in the status line, which the plain view leaves out.
  EXPECT_FALSE(Shown(Response("", "x"), 3, true).ChangePos.has_value());
}

// PageCharset passes over such a name, so it is handed in directly to reach the decoder's own
// check.
TEST(DecodeTextView, RefusesACharsetItCannotDecode) {
  EXPECT_THROW(DecodeTextView(TTextView{"x", 0, {}}, "x-nobody-knows"), std::runtime_error);
}
