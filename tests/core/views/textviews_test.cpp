#include "views/textviews.h"

#include <gtest/gtest.h>

#include <QFile>

#include "testsupport.h"

namespace {

QByteArray Seed(const char* Name) {
  QFile file(QStringLiteral(PAGEMOLE_SOURCE_DIR "/fuzz/corpus/plaintext/") + Name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name;
  return file.readAll();
}

// A literal with its zero bytes kept.
template <qsizetype Size>
QByteArray Bytes(const char (&Text)[Size]) {
  return QByteArray(Text, Size - 1);
}

QByteArray Plain(QByteArrayView Body) {
  return PlainText(Body, 0).value().Text;
}

}  // namespace

TEST(FindHeaderEnd, FindsTheEmptyLineThatEndsTheHeader) {
  struct TCase {
    QByteArray Data;
    int HeaderEnd, BodyStart, HeaderLen;
  };
  for (const TCase& c : {
           TCase{"HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody", 21, 25, 25},
           TCase{"HTTP/1.0 200 OK\nA: b\n\nbody", 20, 22, 22},
           // CR LF CR LF wins even behind an LF LF.
           TCase{"HTTP/1.0 200 OK\n\nA: b\r\n\r\nbody", 21, 25, 25},
           // A response with an empty body: the empty line takes the last byte.
           TCase{"HTTP/1.0 204 No Content\r\n\r\n", 23, 27, 27},
           TCase{"no empty line\r\nat all", -1, 0, 0},
           TCase{Bytes("HTTP/1.0 200 OK\0\r\n\r\nbody"), -1, 0, 0},
           TCase{"", -1, 0, 0},
       }) {
    SCOPED_TRACE(c.Data.toStdString());
    const THeaderEnd found = FindHeaderEnd(c.Data);
    EXPECT_EQ(found.HeaderEnd, c.HeaderEnd);
    EXPECT_EQ(found.BodyStart, c.BodyStart);
    EXPECT_EQ(found.HeaderLen, c.HeaderLen);
  }
}

TEST(IsGifResponse, TakesOnlyTheThreeSpellings) {
  struct TCase {
    QByteArray Data;
    bool Gif;
  };
  for (const TCase& c : {
           TCase{"HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nGIF89a", true},
           TCase{"HTTP/1.0 200 OK\r\nContent-type: image/gif\r\n\r\nGIF89a", true},
           TCase{"HTTP/1.0 200 OK\ncontent-type: image/gif\n\nGIF89a", true},
           TCase{"HTTP/1.0 200 OK\r\nCONTENT-TYPE: IMAGE/GIF\r\n\r\nGIF89a", false},
           TCase{"HTTP/1.0 200 OK\r\nContent-Type: image/GIF\r\n\r\nGIF89a", false},
           TCase{"HTTP/1.0 200 OK\r\nContent-Type:image/gif\r\n\r\nGIF89a", false},
           TCase{"Content-Type: image/gif without any empty line", false},
           TCase{Bytes("HTTP/1.0 200 OK\r\nX: \0\r\nContent-Type: image/gif\r\n\r\nGIF"), false},
           TCase{Bytes("HTTP/1.0 200 OK\r\n\r\n\0Content-Type: image/gif!"), false},
           // The last byte of the response is left out of the search.
           TCase{"HTTP/1.0 200 OK\r\n\r\nContent-Type: image/gif", false},
           TCase{"HTTP/1.0 200 OK\r\n\r\nContent-Type: image/gif!", true},
       }) {
    SCOPED_TRACE(c.Data.toStdString());
    EXPECT_EQ(IsGifResponse(c.Data, FindHeaderEnd(c.Data)), c.Gif);
  }
}

TEST(IsGifResponse, ReportsAHeaderEndThatIsNotInTheData) {
  TTestHome home(false);
  const QByteArray longer = "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nGIF89a";
  EXPECT_FALSE(IsGifResponse("HTTP/1.0 200 OK\r\n\r\n", FindHeaderEnd(longer)));
  EXPECT_EQ(home.Dialogs().Texts("message").size(), 1);
  EXPECT_TRUE(home.Dialogs().Texts("message").front().endsWith(
      "Error while checking response header for GIF content"));
}

TEST(HtmlSourceText, TurnsEveryLineFeedIntoCrLfAndMovesTheChangeWithIt) {
  struct TCase {
    QByteArray Data;
    int ChangePos;
    QByteArray Text;
    int MemoChangePos;
  };
  for (const TCase& c : {
           // Three LFs among bytes 0..10.
           TCase{"ab\ncd\nef\ngh\nij", 10, "ab\r\ncd\r\nef\r\ngh\r\nij", 13},
           // The changed byte is an LF: the position stays on it, behind its new CR.
           TCase{"abcdefg\nh\n\nxyz", 10, "abcdefg\r\nh\r\n\r\nxyz", 13},
           TCase{"a\r\nb", 0, "a\r\r\nb", 0},
           TCase{"\n", 0, "\r\n", 1},
           TCase{"", 0, "", 0},
       }) {
    SCOPED_TRACE(c.Data.toStdString());
    const std::optional<TTextView> view = HtmlSourceText(c.Data, c.ChangePos);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Text, c.Text);
    EXPECT_EQ(view->MemoChangePos, c.MemoChangePos);
  }
}

TEST(HtmlSourceText, HoldsTextsLongerThanItsPlannedBuffer) {
  // 40000 LFs make 80000 bytes, more than the 64000 a view is planned for.
  const QByteArray data(40000, '\n');
  const std::optional<TTextView> view = HtmlSourceText(data, 39999);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->Text, QByteArray("\r\n").repeated(40000));
  EXPECT_EQ(view->MemoChangePos, 79999);
}

TEST(PlainText, DropsTagsAndMarksTheRecognisedOnes) {
  struct TCase {
    const char* Seed;
    QByteArray Text;
  };
  for (const TCase& c : {
           TCase{"title.html", "News\r\n==========================\r\n\r\nOne\r\nTwo"},
           TCase{"attribute.html", "ab"},
           TCase{"list.html", "\r\n\x95 first \r\n\x95 second\r\n----------------\r\nend"},
           TCase{"headings.html", "Big\r\ntext\r\nxy"},
           TCase{"mixed.html", "a > b &amp; c\r\n -->d eif (x"},
       }) {
    SCOPED_TRACE(c.Seed);
    EXPECT_EQ(Plain(Seed(c.Seed)), c.Text);
  }
  // Only the bare names count, in any capitals; a tag cut by the start of the body is none.
  EXPECT_EQ(Plain("x<Br>y<bR >z<tItLe></TiTlE>"), "x\r\nyz\r\n==========================\r\n");
  EXPECT_EQ(Plain("P>one</h10>two"), "P>onetwo");
  EXPECT_EQ(Plain(""), "");
}

TEST(PlainText, PlacesTheChangeOnlyWhenItLiesInTheBody) {
  const QByteArray body = "<p>Hello\r\n<b>wide</b> world";
  struct TCase {
    int BodyChangePos;  // the body offset of the changed byte
    std::optional<int> MemoChangePos;
  };
  const QByteArray expected = "\r\nHello wide world";
  ASSERT_EQ(Plain(body), expected);
  for (const TCase& c : {
           TCase{3, 2},  // H
           TCase{13, expected.indexOf("wide")},
           TCase{22, expected.indexOf("world")},
           TCase{-5, std::nullopt},  // a change inside the header
           TCase{0, std::nullopt},   // no change known
           TCase{int(body.size()) + 1, std::nullopt},
       }) {
    SCOPED_TRACE(c.BodyChangePos);
    EXPECT_EQ(PlainText(body, c.BodyChangePos).value().MemoChangePos, c.MemoChangePos);
  }
}
