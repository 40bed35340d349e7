/*
 * Checks that RSS, Atom and JSON Feed responses are read into the same kind of entries and
 * compared entry by entry, so that order and build dates do not count as changes. Three writers
 * turn one list of items into each format. The responses then go two ways: through ReadPageText
 * and CompareTexts for the verdict and its note, and through ReadFeed and CompareFeeds for the
 * lists of added, changed and gone entries. Both comparisons take the new copy first. Further
 * tests cover recognition, the fields of an entry, matching without unique ids, size, and entity
 * declarations.
 */
#include "compare/feeds.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/resource.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

#include "compare/feedcompare.h"
#include "compare/textcompare.h"
#include "testsupport.h"

namespace {

// An entry independent of format. The writers paste the fields in without escaping, so they must
// hold no markup, quotes or ampersands.
struct TItem {
  QByteArray Id, Title, Text;
};

// The writers put the date into each entry. Going from OldDate to NewDate therefore alters the
// bytes of all entries while their id, title and text stay the same.
const QByteArray OldDate = "Mon, 01 Jan 2024 08:00:00 GMT";
const QByteArray NewDate = "Tue, 02 Jan 2024 09:30:00 GMT";

// Puts a minimal header before the body. Type is given per call because recognition depends on it
// as well as on the body.
QByteArray Served(const QByteArray& Type, const QByteArray& Body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: " + Type + "\r\n\r\n" + Body;
}

QByteArray Rss(const std::vector<TItem>& Items, const QByteArray& Date) {
  QByteArray body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>\n<title>News</title>"
      "<lastBuildDate>" +
      Date + "</lastBuildDate>\n";
  // Each item starts a line of its own, which the position checks need: a new entry is expected at
  // the start of its line. The text is escaped HTML, so the reader must first decode it and then
  // drop the paragraph tags.
  for (const TItem& item : Items)
    body += "<item><title>" + item.Title + "</title><link>http://127.0.0.1/" + item.Id +
            "</link><guid isPermaLink=\"false\">" + item.Id + "</guid><pubDate>" + Date +
            "</pubDate><description>&lt;p&gt;" + item.Text + "&lt;/p&gt;</description></item>\n";
  return Served("application/rss+xml", body + "</channel></rss>\n");
}

QByteArray Atom(const std::vector<TItem>& Items, const QByteArray& Date) {
  QByteArray body =
      "<?xml version=\"1.0\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>News</title>"
      "<updated>" +
      Date + "</updated>\n";
  // The id gets the prefix "urn:", which is why the expected position of the new Atom entry begins
  // with "<entry><id>urn:d".
  for (const TItem& item : Items)
    body += "<entry><id>urn:" + item.Id + "</id><title>" + item.Title +
            "</title><link rel=\"alternate\" href=\"/" + item.Id + "\"/><updated>" + Date +
            "</updated><content type=\"html\">&lt;p&gt;" + item.Text + "&lt;/p&gt;</content></entry>\n";
  return Served("application/atom+xml", body + "</feed>\n");
}

QByteArray JsonFeed(const std::vector<TItem>& Items, const QByteArray& Date) {
  // Collected in a list and joined, because JSON allows no comma after the last item.
  QByteArrayList items;
  for (const TItem& item : Items)
    items << "{\"id\":\"" + item.Id + "\",\"url\":\"http://127.0.0.1/" + item.Id + "\",\"title\":\"" +
                 item.Title + "\",\"content_html\":\"<p>" + item.Text + "</p>\",\"date_modified\":\"" + Date +
                 "\"}";
  return Served("application/feed+json",
                "{\"version\":\"https://jsonfeed.org/version/1.1\",\"title\":\"News\","
                "\"items\":[" +
                    items.join(",\n") + "]}");
}

using TWriter = std::function<QByteArray(const std::vector<TItem>&, const QByteArray&)>;

// The old copy of the format comparison. The cases build their new copies from its elements by
// index, so reordering it changes what they mean.
const std::vector<TItem> Three = {
    {"a", "Alpha", "first story"}, {"b", "Beta", "second story"}, {"c", "Gamma", "third story"}};

// Lets the tests compare whole entry lists as titles, which checks number and order along with the
// names.
QStringList Titles(const std::vector<TFeedEntry>& Entries) {
  QStringList titles;
  for (const TFeedEntry& entry : Entries) titles << entry.Title;
  return titles;
}

}  // namespace

// Runs each case in each format, so a difference between the readers shows up as a failure of one
// format only.
TEST(Feeds, EachFormatIsComparedByEntry) {
  const struct {
    const char* Name;
    TWriter Write;
    TFeedKind Kind;
    QByteArray NewEntryAt;  // where the data window goes for the new entry: its line, or the body
  } formats[] = {{"RSS", Rss, TFeedKind::Rss, "<item><title>Delta"},
                 {"Atom", Atom, TFeedKind::Atom, "<entry><id>urn:d"},
                 {"JSON Feed", JsonFeed, TFeedKind::JsonFeed, "{\"version\""}};
  const struct {
    const char* Name;
    std::vector<TItem> Items;
    QByteArray Date;
    // Also carries the expected flag: a note that starts with "unchanged" means that Changed must
    // be false.
    QString Why;
    // Titles of the expected entries. A changed entry is listed under its new title, so the second
    // one appears as "Beta, corrected".
    QStringList Added, Changed, Gone;
  } cases[] = {
      {"new entry",
       {{"d", "Delta", "fourth story"}, Three[0], Three[1], Three[2]},
       OldDate,
       "changed: 1 new entry",
       {"Delta"},
       {},
       {}},
      {"reordered",
       {Three[2], Three[0], Three[1]},
       OldDate,
       "unchanged: the same 3 entries in another order",
       {},
       {},
       {}},
      {"changed title",
       {Three[0], {"b", "Beta, corrected", "second story"}, Three[2]},
       OldDate,
       "changed: 1 changed",
       {},
       {"Beta, corrected"},
       {}},
      {"changed text",
       {Three[0], Three[1], {"c", "Gamma", "third story, longer"}},
       OldDate,
       "changed: 1 changed",
       {},
       {"Gamma"},
       {}},
      {"gone entry", {Three[0], Three[1]}, OldDate, "changed: 1 gone", {}, {}, {"Gamma"}},
      {"new build date only", Three, NewDate, "unchanged: the same 3 entries", {}, {}, {}},
  };
  for (const auto& format : formats) {
    const QByteArray before = format.Write(Three, OldDate);
    const TFeed old = ReadFeed(before);
    // These two checks stop the test on failure, since the next line indexes the second entry and
    // the cases would compare against a wrongly read feed.
    ASSERT_EQ(old.Kind, format.Kind) << format.Name;
    ASSERT_EQ(Titles(old.Entries), QStringList({"Alpha", "Beta", "Gamma"})) << format.Name;
    EXPECT_EQ(old.Entries[1].Text, "second story") << format.Name;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(format.Name) + ", " + c.Name);
      const QByteArray after = format.Write(c.Items, c.Date);
      // No format is passed in: the feed must be recognised from the response itself on the way
      // through the general text comparison.
      const TTextVerdict verdict = CompareTexts(ReadPageText(after), ReadPageText(before), {true, {}, {}});
      EXPECT_EQ(verdict.Why, c.Why);
      EXPECT_EQ(verdict.Changed, !c.Why.startsWith("unchanged"));
      // The same pair compared directly. The note gives only counts, so this is where a wrong
      // entry behind a right count would be noticed.
      const TFeedChanges changes = CompareFeeds(ReadFeed(after), old);
      EXPECT_EQ(Titles(changes.Added), c.Added);
      QStringList changed;
      for (const TFeedChange& change : changes.Changed) changed << change.New.Title;
      EXPECT_EQ(changed, c.Changed);
      EXPECT_EQ(Titles(changes.Gone), c.Gone);
      // ChangePos counts from the start of the response. RSS and Atom point at the new entry's
      // line, JSON Feed at the start of the body.
      if (!c.Added.isEmpty()) {
        EXPECT_TRUE(after.mid(verdict.ChangePos).startsWith(format.NewEntryAt))
            << after.mid(verdict.ChangePos, 20).constData();
      }
    }
  }
}

// The first element decides, even under a general type such as text/html, and after a byte order
// mark, a comment or a DOCTYPE. Atom is known by its namespace: another prefix is accepted, while
// a bare "feed" element without the namespace is not. JSON Feed is known by its version address,
// also when its slashes are escaped.
TEST(Feeds, RecognisedByTypeOrByTheirFirstElement) {
  // Each of the feed samples holds one entry titled "One", so a single check on the entries serves
  // all the rows.
  const QByteArray rss =
      "<rss version=\"2.0\"><channel><item><guid>1</guid><title>One</title></item></channel></rss>";
  const QByteArray atom =
      "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><id>1</id><title>One</title></entry></feed>";
  const QByteArray json = R"({"version":"https://jsonfeed.org/version/1","items":[{"id":1,"title":"One"}]})";
  const QByteArray html = "<!DOCTYPE html><html><body><p>Sorry, the feed moved.</p></body></html>";
  const struct {
    const char* Name;
    QByteArray Response;
    TFeedKind Kind;
    // Set when the type promises a feed and the body does not hold one. An ordinary page or other
    // JSON is simply no feed and gives no problem.
    QString Problem;
  } cases[] = {
      {"RSS served as such", Served("application/rss+xml", rss), TFeedKind::Rss, ""},
      {"RSS as XML", Served("text/xml; charset=utf-8", "<?xml version=\"1.0\"?>\n<!-- hi -->\n" + rss),
       TFeedKind::Rss, ""},
      {"RSS as HTML", Served("text/html", "\xEF\xBB\xBF  " + rss), TFeedKind::Rss, ""},
      {"RSS with a DOCTYPE", Served("application/xml", "<!DOCTYPE rss [<!ENTITY a \"b\">]>" + rss),
       TFeedKind::Rss, ""},
      {"RSS without a header", rss, TFeedKind::Rss, ""},
      {"Atom served as XML", Served("application/xml", atom), TFeedKind::Atom, ""},
      {"Atom under a prefix",
       Served("application/atom+xml",
              "<a:feed xmlns:a=\"http://www.w3.org/2005/Atom\"><a:entry><a:id>1</a:id><a:title>One</a:title>"
              "</a:entry></a:feed>"),
       TFeedKind::Atom, ""},
      {"JSON Feed 1.0 as JSON", Served("application/json", json), TFeedKind::JsonFeed, ""},
      {"JSON Feed with escaped slashes as text",
       Served("text/plain",
              R"( {"version":"https:\/\/jsonfeed.org\/version\/1.1","items":[{"id":"1","title":"One"}]})"),
       TFeedKind::JsonFeed, ""},
      {"a page", Served("text/html", html), TFeedKind::None, ""},
      {"XHTML with a declaration", Served("text/html", "<?xml version=\"1.0\"?>" + html), TFeedKind::None,
       ""},
      {"other JSON", Served("application/json", R"({"items":[{"id":1}]})"), TFeedKind::None, ""},
      {"a feed element of no namespace", Served("application/xml", "<feed><entry/></feed>"), TFeedKind::None,
       ""},
      {"HTML served as RSS", Served("application/rss+xml", html), TFeedKind::None,
       "The response is served as a feed but holds none (its first element is <html>)."},
      {"garbage served as Atom", Served("application/atom+xml", "\x01\x02 no XML"), TFeedKind::None,
       "The response is served as a feed but is no XML."},
      {"JSON served as a JSON Feed", Served("application/feed+json", "[1,2]"), TFeedKind::None,
       "The response is served as a feed but names no JSON Feed version."},
  };
  for (const auto& c : cases) {
    const TFeed feed = ReadFeed(c.Response);
    EXPECT_EQ(feed.Kind, c.Kind) << c.Name;
    EXPECT_EQ(feed.Problem, c.Problem) << c.Name;
    if (c.Kind != TFeedKind::None) {
      EXPECT_EQ(Titles(feed.Entries), QStringList{"One"}) << c.Name;
    }
  }
  // Watched at a path, a JSON Feed is JSON like any other.
  EXPECT_FALSE(ReadFeed(Served("application/json", json), {"$.items[0].title"}).IsFeed());
}

TEST(Feeds, AnEntryIsItsIdTitleLinkAndTheTextAReaderSees) {
  // content:encoded is preferred to the shorter description, and the script's text is left out. A
  // tag counts as a blank and runs of blanks shrink to one, so "au", a closing tag and "lait"
  // become "au lait".
  const TFeed rss = ReadFeed(Served(
      "application/rss+xml",
      "<rss xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel>"
      "<item><title> Tom &amp;  Jerry </title><link>http://127.0.0.1/tj</link>"
      "<description><![CDATA[<p>Short</p>]]></description>"
      "<content:encoded><![CDATA[<p>The <b>whole</b>&nbsp;story<script>track()</script></p><p>Next</p>]]>"
      "</content:encoded></item>"
      "<item><title>Second</title><description>Caf&#233; &lt;i&gt;au&lt;/i&gt;lait</description></item>"
      "</channel></rss>"));
  ASSERT_EQ(rss.Entries.size(), 2u);
  EXPECT_EQ(rss.Entries[0].Id, "http://127.0.0.1/tj");  // no guid: the link
  EXPECT_EQ(rss.Entries[0].Title, "Tom & Jerry");
  EXPECT_EQ(rss.Entries[0].Text, "The whole story Next");
  // With neither guid nor link the id stays empty; none is made up from the title.
  EXPECT_EQ(rss.Entries[1].Id, "");
  EXPECT_EQ(rss.Entries[1].Text, QString::fromUtf8("Caf\xC3\xA9 au lait"));

  const TFeed atom = ReadFeed(
      Served("application/atom+xml",
             "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><id>tag:x,1</id>"
             "<title type=\"html\">&lt;b&gt;Bold&lt;/b&gt; news</title><link rel=\"edit\" href=\"/edit/1\"/>"
             "<link href=\"/posts/1\"/><summary>Sum</summary>"
             "<content type=\"xhtml\"><div "
             "xmlns=\"http://www.w3.org/1999/xhtml\"><p>One</p><p>Two</p></div></content>"
             "</entry></feed>"));
  ASSERT_EQ(atom.Entries.size(), 1u);
  EXPECT_EQ(atom.Entries[0].Id, "tag:x,1");
  EXPECT_EQ(atom.Entries[0].Title, "Bold news");
  // The link with rel "edit" comes first but is passed over. The one without rel counts, since
  // Atom treats that as "alternate", and its address is kept relative as written.
  EXPECT_EQ(atom.Entries[0].Link, "/posts/1");
  // The content wins over the summary "Sum", and the two paragraphs are kept apart by a blank.
  EXPECT_EQ(atom.Entries[0].Text, "One Two");

  const TFeed json = ReadFeed(Served(
      "application/feed+json",
      R"({"version":"https://jsonfeed.org/version/1.1","items":[{"id":42,"title":" A  b ","content_text":"x\n y"},)"
      R"({"url":"http://127.0.0.1/u","summary":"S"},"not an item"]})"));
  // The string in the items array is skipped, and the objects around it are still read.
  ASSERT_EQ(json.Entries.size(), 2u);
  // A numeric id is turned into text, so it can be compared like the others.
  EXPECT_EQ(json.Entries[0].Id, "42");
  EXPECT_EQ(json.Entries[0].Title, "A b");
  EXPECT_EQ(json.Entries[0].Text, "x y");
  // Without an id the address takes its place, as the link does in RSS; without content, the
  // summary gives the text.
  EXPECT_EQ(json.Entries[1].Id, "http://127.0.0.1/u");
  EXPECT_EQ(json.Entries[1].Text, "S");
}

TEST(Feeds, EntriesWithoutIdsOrWithTheSameIdAreMatchedAndSaidSo) {
  // Takes ready-made item elements, so a test can leave out the guid or repeat it, which the
  // writer above cannot do.
  const auto rss = [](const QByteArrayList& Items) {
    return ReadFeed(Served("application/rss+xml", "<rss><channel>" + Items.join() + "</channel></rss>"));
  };
  const QByteArray plain = "<item><title>No id</title><description>one</description></item>";
  const QByteArray first = "<item><guid>same</guid><title>First</title></item>";
  const QByteArray second = "<item><guid>same</guid><title>Second</title></item>";
  // The same three entries with the plain one moved from first to last. Two share the guid "same"
  // and one has none, so ids alone could not pair them.
  TFeedChanges changes = CompareFeeds(rss({first, second, plain}), rss({plain, first, second}));
  EXPECT_EQ(changes.Count(), 0u);
  // The note gives the outcome first and then how the doubtful entries were matched: the plain one
  // has no id, and "Second" repeats the id of "First".
  EXPECT_EQ(
      FeedNote(changes, rss({first, second, plain})),
      "unchanged: the same 3 entries in another order; 1 entry without an id or a link, matched by title or "
      "text; 1 entry repeats an earlier one's id, matched in turn");

  // Entries that share an id are matched in turn: the second one's title changed.
  changes =
      CompareFeeds(rss({first, "<item><guid>same</guid><title>Later</title></item>"}), rss({first, second}));
  ASSERT_EQ(changes.Changed.size(), 1u);
  // "First" pairs with "First", so the second "same" in the new feed meets the second in the old
  // one. The result is one change and not a new entry plus a gone one.
  EXPECT_EQ(changes.Changed[0].Old.Title, "Second");
  // Without an id, a new title is a new entry.
  changes =
      CompareFeeds(rss({"<item><title>Renamed</title><description>one</description></item>"}), rss({plain}));
  // The description "one" is equal in both, but entries that have titles are not matched by it, so
  // the old one is reported as gone.
  EXPECT_EQ(Titles(changes.Added), QStringList{"Renamed"});
  EXPECT_EQ(Titles(changes.Gone), QStringList{"No id"});
}

TEST(Feeds, TenThousandEntriesAreReadAndCompared) {
  std::vector<TItem> items;
  for (int i = 0; i < 10000; ++i) {
    const QByteArray n = QByteArray::number(i);
    items.push_back({"e" + n, "Title " + n, "Story number " + n});
  }
  const QByteArray before = Rss(items, OldDate);
  // Placed in the middle, it shifts the 5000 entries after it. Matching by position would report
  // all of those as changed.
  items.insert(items.begin() + 5000, {"new", "The new one", "fresh"});
  // The new date alters all the old entries' bytes as well, yet the verdict must still name a
  // single new entry.
  const QByteArray after = Rss(items, NewDate);
  const TFeed feed = ReadFeed(after);
  ASSERT_EQ(feed.Entries.size(), 10001u);
  const TTextVerdict verdict = CompareTexts(ReadPageText(after), ReadPageText(before), {});
  EXPECT_EQ(verdict.Why, "changed: 1 new entry");
  EXPECT_TRUE(after.mid(verdict.ChangePos).startsWith("<item><title>The new one"));
}

// A feed from anyone may declare entities. Asked to substitute them, libxml2 reads the file one names
// and lets a bomb grow; the reader never asks, and never looks inside a reference.
TEST(Feeds, NeitherAnExternalEntityNorAnEntityBombIsReadOrExpanded) {
  // Removes the directory and the files in it when the test ends.
  QTemporaryDir dir;
  const QString secret = dir.filePath("secret.txt");
  WriteFileBytes(secret, "TOPSECRET");
  // A second route to the same text: an external DTD that itself declares an entity, reached below
  // both as the document's external subset and through a parameter entity.
  WriteFileBytes(dir.filePath("secret.dtd"), "<!ENTITY leak \"TOPSECRET\">");
  const QByteArray url = QUrl::fromLocalFile(secret).toEncoded();
  const QByteArray dtd = QUrl::fromLocalFile(dir.filePath("secret.dtd")).toEncoded();
  // xxe names the text file directly, while leak exists only if the DTD is loaded. The references
  // stand in the guid, the title and the description, so each field the reader fills is covered.
  const QByteArray body = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss SYSTEM \"" + dtd +
                          "\" [<!ENTITY xxe SYSTEM \"" + url + "\"><!ENTITY % pe SYSTEM \"" + dtd +
                          "\"> %pe;]>\n<rss><channel><item><guid>&xxe;</guid><title>A &xxe; B &leak;</title>"
                          "<description>&xxe;</description></item></channel></rss>";
  // The fixture is armed: libxml2 substituting entities reads the file.
  xmlDoc* armed = xmlReadMemory(body.constData(), static_cast<int>(body.size()), nullptr, nullptr,
                                XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // Needed before the empty results below can mean anything: with a wrong path in the fixture they
  // would come out empty as well.
  ASSERT_TRUE(armed);
  // libxml2 hands over this string, so it is freed separately from the document. The QByteArray
  // below works on its own copy.
  xmlChar* leaked = xmlNodeGetContent(xmlDocGetRootElement(armed));
  EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(leaked)).contains("TOPSECRET"));
  xmlFree(leaked);
  xmlFreeDoc(armed);

  const TFeed feed = ReadFeed(Served("application/rss+xml", body));
  // The entry itself survives: references are left out, but the feed around them is still read.
  ASSERT_EQ(feed.Entries.size(), 1u);
  // Both references leave nothing behind, and the blanks around them shrink to one.
  EXPECT_EQ(feed.Entries[0].Title, "A B");
  EXPECT_EQ(feed.Entries[0].Id, "");
  EXPECT_EQ(feed.Entries[0].Text, "");

  // Each level refers ten times to the one before, so lol12 stands for 10 to the 12th copies of
  // "lol", about 3 terabytes, from a document of a few kilobytes.
  QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE feed [<!ENTITY lol0 \"lol\">";
  for (int level = 1; level <= 12; ++level) {
    bomb += "<!ENTITY lol" + QByteArray::number(level) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&lol" + QByteArray::number(level - 1) + ";";
    bomb += "\">";
  }
  bomb +=
      "]>\n<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><id>1</id><title>boom &lol12;</title>"
      "<link href=\"http://127.0.0.1/&lol12;\"/><content>&lol12;&lol12;</content></entry></feed>";
  // ru_maxrss is the peak of the process so far and never falls. The difference is therefore how
  // far reading the bomb raised that peak, not what it still holds.
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const TFeed bombed = ReadFeed(Served("application/atom+xml", bomb));
  getrusage(RUSAGE_SELF, &after);
  ASSERT_EQ(bombed.Entries.size(), 1u);
  EXPECT_EQ(bombed.Entries[0].Title, "boom");
  // Rules out the entity's name as well as its expansion, since "lol12" contains "lol" too.
  EXPECT_FALSE(bombed.Entries[0].Link.contains("lol"));
  EXPECT_EQ(bombed.Entries[0].Text, "");
  // On Linux the value is in kilobytes, so the bound is 64 megabytes: ample for the parser, far
  // below what even a partial expansion to lol8, 300 megabytes, would take.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
}
