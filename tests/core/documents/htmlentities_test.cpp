/*
 * Checks the conversion between HTML character references and plain text, first on bare strings
 * and then through a bookmark import followed by an export. The table covers references that
 * resolve as well as text that has to pass through unchanged. The round trip shows the division of
 * work: the outline holds decoded titles, and the export escapes them again to the bytes that were
 * read.
 */
#include "documents/htmlentities.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "documents/bookmarks.h"
#include "outline/outlinetree.h"
#include "testsupport.h"

TEST(HtmlEntities, DecodeWhatBrowsersWriteAndKeepWhatIsNoReference) {
  const struct {
    const char* Text;
    const char16_t* Decoded;
  } cases[] = {
      {"Bed &amp; Breakfast", u"Bed & Breakfast"},
      {"&lt;b&gt; &quot;q&quot; it&#39;s &apos;", u"<b> \"q\" it's '"},
      {"&#x2014;&#8212;&#X1F600;", u"\u2014\u2014\U0001F600"},
      {"Fish & Chips", u"Fish & Chips"},  // a raw "&" stays
      {"AT&T;", u"AT&T;"},                // no such name
      {"&#; &#x; &#12a; &#-5; &#0;", u"&#; &#x; &#12a; &#-5; &#0;"},
      {"&#xD800; &#1114112;", u"&#xD800; &#1114112;"},  // no character
      {"&amp;amp; &", u"&amp; &"},                      // decoded once
      {"&nbsp;", u"\u00A0"},
  };
  // The expected text is UTF-16, where U+1F600 takes two code units, so a decoder that kept just
  // 16 bits of the number would fail here.
  for (const auto& c : cases) EXPECT_EQ(DecodeEntities(c.Text), QString::fromUtf16(c.Decoded)) << c.Text;
  EXPECT_EQ(EncodeEntities("Bed & <B> \"q\" it's"), "Bed &amp; &lt;B&gt; &quot;q&quot; it&#39;s");
}

TEST(HtmlEntities, BookmarkTitlesRoundTripExactly) {
  TTestHome home;
  const QByteArray titles[] = {"Bed &amp; Breakfast", "&lt;html&gt; &amp; &quot;CSS&quot;", "Joe&#39;s",
                               "Caf\xc3\xa9 \xe2\x80\x94 menu"};
  QByteArray file = "<DL><p>\r\n    <DT><H3>" + titles[0] + "</H3>\r\n    <DL><p>\r\n";
  for (const QByteArray& title : titles)
    file += "        <DT><A HREF=\"http://x/\" ISUNIQUE_ID=1000001 >" + title + "</A>\r\n";
  file += "    </DL><p>\r\n</DL><p>\r\n";
  TFakeOwner owner;
  ImportBookmarksInto(file, owner.Document.Outline1, &owner.Status);
  ASSERT_EQ(owner.Document.Outline1.ItemCount(), 5);
  EXPECT_EQ(owner.Document.Outline1.Data(1)->Title, "Bed & Breakfast");
  EXPECT_EQ(owner.Document.Outline1.Text(1), "Bed & Breakfast");
  EXPECT_EQ(owner.Document.Outline1.Data(3)->Title, "<html> & \"CSS\"");

  QBuffer exported;
  exported.open(QIODevice::WriteOnly);
  ExportBookmarksTo(owner.Document.Outline1, exported);
  // The marks on both sides make the whole title match, so a reference escaped twice, such as
  // "&amp;amp;", is caught.
  for (const QByteArray& title : titles)
    EXPECT_TRUE(exported.data().contains(">" + title + "</")) << title.toStdString();
}
