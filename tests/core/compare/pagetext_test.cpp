#include "compare/pagetext.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

#include "server_fixture.h"

namespace {

QByteArray Readable(const TPageText& Page) {
  QByteArray text = Page.Text;
  text.replace(TargetMark, "@");
  return text;
}

}  // namespace

TEST(PageText, WhatAReaderSees) {
  const QByteArray page = HttpResponse(
      "<html lang=\"de\"><head><title>The  Title</title><style>p{}</style>"
      "<script>var a = '<p>x</p>';</script><link rel=stylesheet href=/a.css></head>"
      "<body><!-- a comment --><p>Caf&eacute;&nbsp;and\n\n tea</p><noscript>turn it on</noscript>"
      "<template><p>later</p></template><div hidden>secret</div><input type=hidden value=tok>"
      "<a href=\"/story?id=7&utm_source=x&fbclid=1#top\">Read</a> <img src=\"/pic.jpg?v=3&id=9&w=2\">"
      "<area href=\"/map?sid=abc\"></body></html>");
  const TPageText text = ReadPageText(page);
  ASSERT_TRUE(text.IsText);
  EXPECT_EQ(Readable(text), "The Title Caf\xC3\xA9 and tea @/story?id=7#top Read @/pic.jpg?w=2 @/map");
  EXPECT_EQ(text.Lang, "de");
  ASSERT_EQ(text.Origin.size(), static_cast<size_t>(text.Text.size()));
  EXPECT_EQ(text.Origin[text.Text.indexOf("Title")], page.indexOf("Title"));
  EXPECT_EQ(text.Origin[text.Text.indexOf("tea")], page.indexOf("tea"));
}

TEST(PageText, OriginsThroughAnotherCharset) {
  const QString body = QString::fromUtf8(
      "<p>Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln</p><p>Alpha</p>");
  QStringEncoder latin1(QStringEncoder::Latin1);
  const QByteArray page =
      "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=iso-8859-1\r\n\r\n" + QByteArray(latin1(body));
  const TPageText text = ReadPageText(page);
  EXPECT_EQ(text.Text,
            "Gr\xC3\xBC\xC3\x9F"
            "e aus K\xC3\xB6ln Alpha");
  EXPECT_EQ(text.Origin[text.Text.indexOf("Alpha")], page.indexOf("Alpha"));
  EXPECT_EQ(text.Origin[text.Text.indexOf("ln")], page.indexOf("ln"));

  // A set that shifts modes with escape bytes, where ASCII letters also spell Japanese characters.
  const QString japanese = QString::fromUtf8("<p>\xE6\x97\xA5\xE6\x9C\xAC Alpha \xE8\xAA\x9E Beta</p>");
  QStringEncoder jis("ISO-2022-JP");
  const QByteArray jisPage =
      "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=iso-2022-jp\r\n\r\n" + QByteArray(jis(japanese));
  const TPageText jisText = ReadPageText(jisPage);
  EXPECT_EQ(jisText.Text, "\xE6\x97\xA5\xE6\x9C\xAC Alpha \xE8\xAA\x9E Beta");
  EXPECT_EQ(jisText.Origin[jisText.Text.indexOf("Beta")], jisPage.indexOf("Beta"));
}

TEST(PageText, OtherTypes) {
  const auto typed = [](const QByteArray& Type, const QByteArray& Body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: " + Type + "\r\n\r\n" + Body;
  };
  EXPECT_EQ(ReadPageText(typed("text/plain", "  two\n\nwords  ")).Text, "two words");
  const TPageText json = ReadPageText(typed("application/json", "{ \"b\": 1,\n \"a\": [1, 2] }"));
  EXPECT_EQ(json.Text, "{\"a\":[1,2],\"b\":1}");
  EXPECT_FALSE(ReadPageText(typed("image/gif", "GIF89a")).IsText);
  EXPECT_FALSE(ReadPageText(typed("text/html", QByteArray("<p>a\0b</p>", 10))).IsText);
  EXPECT_FALSE(ReadPageText(typed("application/json", "{broken")).IsText);
  // A charset nobody knows still reads as text.
  EXPECT_EQ(ReadPageText(typed("text/html; charset=x-nobody", "<p>caf\xE9</p>")).Text, "caf\xC3\xA9");
}

TEST(PageText, HostilePages) {
  const int depth = 100000;
  QByteArray deep = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<body>";
  for (int i = 0; i < depth; ++i) deep += "<div>";
  deep += "bottom";
  EXPECT_TRUE(ReadPageText(deep).Text.contains("bottom"));

  const QByteArray big = "HTTP/1.0 200 OK\r\n\r\n<p>" + QByteArray(2 * 1024 * 1024, 'x') + " end</p>";
  const TPageText one = ReadPageText(big);
  EXPECT_EQ(one.Text.size(), 2 * 1024 * 1024 + 4);
  EXPECT_EQ(one.Origin[one.Text.indexOf("end")], big.indexOf("end"));

  EXPECT_TRUE(
      ReadPageText(HttpResponse("<p><b><i>unclosed <table><td>cell</p></div></span>")).Text.contains("cell"));
}
