/*
 * Feeds hand-made HTTP responses to ReadPageText and checks the text form it gives. Most tests
 * compare TPageText.Text with a literal and then look a word up in both the text and the raw
 * response, to show that OriginAt leads back to the right byte. Expected origins count from the
 * start of the response, headers included. CleanTarget is also tested by itself, and the counters
 * that ReadPageText leaves in LayoutCounters are checked without a call to NoteNoise.
 */
#include "compare/pagetext.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

#include "server_fixture.h"

namespace {

// Swaps the mark before a link target for a visible @, so expectations can be written as plain
// literals. It works on a copy: offsets for OriginAt must be looked up in Page.Text itself.
QByteArray Readable(const TPageText& Page) {
  QByteArray text = Page.Text;
  text.replace(TargetMark, "@");
  return text;
}

}  // namespace

TEST(PageText, WhatAReaderSees) {
  // Style, script, comment, noscript, template, hidden div and hidden input all hold words that
  // must not reach the text. The targets show that cleaning depends on the element: the link keeps
  // id=7, while the image loses both v=3 and id=9 and keeps w=2.
  const QByteArray page = HttpResponse(
      "<html lang=\"de\"><head><title>The  Title</title><style>p{}</style>"
      "<script>var a = '<p>x</p>';</script><link rel=stylesheet href=/a.css></head>"
      "<body><!-- a comment --><p>Caf&eacute;&nbsp;and\n\n tea</p><noscript>turn it on</noscript>"
      "<template><p>later</p></template><div hidden>secret</div><input type=hidden value=tok>"
      "<a href=\"/story?id=7&utm_source=x&fbclid=1#top\">Read</a> <img src=\"/pic.jpg?v=3&id=9&w=2\">"
      "<area href=\"/map?sid=abc\"></body></html>");
  const TPageText text = ReadPageText(page);
  ASSERT_TRUE(text.IsText);
  // A target stands before the words of its link. Runs of blanks, line breaks and &nbsp; shrink to
  // one blank, and a query left empty loses its question mark, so /map?sid=abc becomes /map.
  EXPECT_EQ(Readable(text), "The Title Caf\xC3\xA9 and tea @/story?id=7#top Read @/pic.jpg?w=2 @/map");
  EXPECT_EQ(text.Lang, "de");
  // The doubled blank before this word is one byte in the text and two in the page, so a constant
  // shift between the two would not do.
  EXPECT_EQ(text.OriginAt(text.Text.indexOf("Title")), page.indexOf("Title"));
  EXPECT_EQ(text.OriginAt(text.Text.indexOf("tea")), page.indexOf("tea"));
}

// Text is UTF-8 whatever the page's charset, so lengths differ. Three letters before Alpha take
// two bytes each in Text and one each in the Latin-1 copy, which puts a byte-for-byte count three
// too far.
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
  EXPECT_EQ(text.OriginAt(text.Text.indexOf("Alpha")), page.indexOf("Alpha"));
  // This starts inside a word, right after a letter of differing length, so origins must hold
  // within words and not just at their starts.
  EXPECT_EQ(text.OriginAt(text.Text.indexOf("ln")), page.indexOf("ln"));

  // A set that shifts modes with escape bytes, where ASCII letters also spell Japanese characters.
  const QString japanese = QString::fromUtf8("<p>\xE6\x97\xA5\xE6\x9C\xAC Alpha \xE8\xAA\x9E Beta</p>");
  QStringEncoder jis("ISO-2022-JP");
  const QByteArray jisPage =
      "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=iso-2022-jp\r\n\r\n" + QByteArray(jis(japanese));
  const TPageText jisText = ReadPageText(jisPage);
  EXPECT_EQ(jisText.Text, "\xE6\x97\xA5\xE6\x9C\xAC Alpha \xE8\xAA\x9E Beta");
  // Beta follows two shifted stretches. Their escape bytes leave nothing in Text, so the origin
  // comes out right just when those bytes are counted too.
  EXPECT_EQ(jisText.OriginAt(jisText.Text.indexOf("Beta")), jisPage.indexOf("Beta"));
}

TEST(PageText, OtherTypes) {
  // Builds a response around a chosen Content-Type, since the type decides how the body is read.
  const auto typed = [](const QByteArray& Type, const QByteArray& Body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: " + Type + "\r\n\r\n" + Body;
  };
  EXPECT_EQ(ReadPageText(typed("text/plain", "  two\n\nwords  ")).Text, "two words");
  const TPageText json = ReadPageText(typed("application/json", "{ \"b\": 1,\n \"a\": [1, 2] }"));
  // JSON is written out anew with its keys sorted and blanks dropped, so a server that reorders or
  // re-indents the same data gives the same text.
  EXPECT_EQ(json.Text, "{\"a\":[1,2],\"b\":1}");
  EXPECT_FALSE(ReadPageText(typed("image/gif", "GIF89a")).IsText);
  // The length is passed because the literal would otherwise end at its NUL. That one byte makes
  // the body no text, although the header says HTML.
  EXPECT_FALSE(ReadPageText(typed("text/html", QByteArray("<p>a\0b</p>", 10))).IsText);
  EXPECT_FALSE(ReadPageText(typed("application/json", "{broken")).IsText);
  // A charset nobody knows still reads as text.
  EXPECT_EQ(ReadPageText(typed("text/html; charset=x-nobody", "<p>caf\xE9</p>")).Text, "caf\xC3\xA9");
}

TEST(PageText, HostilePages) {
  // Deep enough that code calling itself once per nested element could run out of stack.
  const int depth = 100000;
  QByteArray deep = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<body>";
  for (int i = 0; i < depth; ++i) deep += "<div>";
  deep += "bottom";
  EXPECT_TRUE(ReadPageText(deep).Text.contains("bottom"));

  // This response has no Content-Type, and its body is still read as HTML.
  const QByteArray big = "HTTP/1.0 200 OK\r\n\r\n<p>" + QByteArray(2 * 1024 * 1024, 'x') + " end</p>";
  const TPageText one = ReadPageText(big);
  // The four bytes beyond the two megabytes are " end": a long word is neither cut nor split.
  EXPECT_EQ(one.Text.size(), 2 * 1024 * 1024 + 4);
  EXPECT_EQ(one.OriginAt(one.Text.indexOf("end")), big.indexOf("end"));

  EXPECT_TRUE(
      ReadPageText(HttpResponse("<p><b><i>unclosed <table><td>cell</p></div></span>")).Text.contains("cell"));

  // A count at the bottom of 100,000 nested badges is still found.
  QByteArray badges = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<body><nav>";
  for (int i = 0; i < depth; ++i) badges += "<span>";
  // The nav and spans stay unclosed, so the end of the input has to finish the badge and report
  // its count.
  const TPageText counted = ReadPageText(badges + "13");
  // Asserted, not just expected, because the next line indexes the first element.
  ASSERT_EQ(counted.LayoutCounters.size(), 1u);
  EXPECT_EQ(counted.Text.mid(counted.LayoutCounters[0].Start, 2), "13");
}

// Parameters are judged by name. Near misses mark the border: auth, authkey and auth_token go but
// author stays, and sig and signature go but sign stays. When the first parameter goes, the next
// one takes over the question mark, so /a?sid=1&x=2 becomes /a?x=2. A session id after a semicolon
// in the path goes as well.
TEST(PageText, LinkTargetsLoseSessionsAndSignatures) {
  const char* targets[][2] = {
      {"/a?sid=1&x=2", "/a?x=2"},
      {"/wp-login.php?action=logout&_wpnonce=a41bc2", "/wp-login.php?action=logout"},
      {"/p?csrfmiddlewaretoken=x&q=1&_csrf=y", "/p?q=1"},
      {"/f?securitytoken=1&t=5&access_token=2", "/f?t=5"},
      {"/vote?id=3&auth=abc&goto=news", "/vote?id=3&goto=news"},
      {"/posts?author=12&authkey=z&auth_token=w", "/posts?author=12"},
      {"/dl/f.tgz?X-Amz-Date=20240311&X-Amz-Signature=9b2f&file=c", "/dl/f.tgz?file=c"},
      {"/x;jsessionid=A1B2?y=1&PHPSESSID=k2", "/x?y=1"},
      {"/e?signature=3f9a&expires=1713456000", "/e?expires=1713456000"},
      {"/m?session_key=1&sessionToken=2&sesskey=3&id=4", "/m?id=4"},
      {"/s?sig=AOn4&w=96", "/s?w=96"},
      // What the link asks for stays, whatever its value says.
      {"/search?q=token&tokens_left=3&sign=up", "/search?q=token&tokens_left=3&sign=up"},
  };
  for (const auto& target : targets) EXPECT_EQ(CleanTarget(target[0], false), target[1]) << target[0];
}

// What the page's layout shows as a count: the whole text of a link, a button or a badge, outside the
// running text of the main content.
TEST(PageText, CountsTheLayoutShows) {
  // Counters lists the expected counts in page order, and an empty list means that none may be
  // found.
  struct TCase {
    const char* Html;
    QByteArrayList Counters;
  };
  // A span covers the count as shown, with its brackets, unit or plus sign: "(1,203)", "18 k",
  // "500K+". Where a link holds words too, as in "Alerts (4)", just the bracketed part is the
  // count.
  const TCase cases[] = {
      {"<div class=byline>By Ann <a href=#c><svg></svg> 47</a></div>", {"47"}},
      {"<header><a href=/cart><span class=cart-count>3</span></a></header>", {"3"}},
      {"<div class=votecell><div class=vote-count>26771</div></div>", {"26771"}},
      {"<div><button>\xE2\x99\xA5 <span>12</span></button> <button>Reply</button></div>", {"12"}},
      {"<div class=rating><a href=#r>(1,203)</a></div>", {"(1,203)"}},
      {"<ul><li><a href=/alerts>Alerts (4)</a></li></ul>", {"(4)"}},
      {"<aside><ul><li><a href=/2024/03/>March 2024</a> (3)</li></ul></aside>", {"(3)"}},
      {"<div class=share><span>1 204</span> <button><span>18 k</span></button> <div "
       "class=stat>500K+</div></div>",
       {"1 204", "18 k", "500K+"}},
      {"<footer><p>Share this story: <a href=/s>34</a></p></footer>", {"34"}},
      {"<ul><li><a href=/watch>Watch <span class=Counter>41</span></a></li></ul>", {"41"}},
      // Running text keeps its numbers, and a price, a share or a year is no count.
      {"<p>Only <span>3</span> left in stock.</p>", {}},
      {"<ul><li><b>3</b> eggs</li></ul>", {}},
      {"<p>See figure <a href=#f3>3</a> below.</p>", {}},
      {"<table><tr><td>1412</td><td><span>96</span> kg</td></tr></table>", {}},
      {"<div><span>\xC2\xA3</span><span>12</span> <span>12</span> % <span>12 \xE2\x82\xAC</span></div>", {}},
      {"<div><span class=score>8.7</span></div>", {}},
      {"<ul><li><a href=/r>Annual report (2023)</a></li></ul>", {}},
      {"<div><a href=/x>(....)</a> <a href=/y>(,1)</a> <a href=/z>()</a></div>", {}},
  };
  for (const TCase& c : cases) {
    const TPageText page = ReadPageText(HttpResponse(c.Html));
    QByteArrayList found;
    // End is exclusive, so the length is End minus Start.
    for (const TNoiseSpan& span : page.LayoutCounters)
      found << page.Text.mid(span.Start, span.End - span.Start);
    EXPECT_EQ(found, c.Counters) << c.Html;
  }
}
