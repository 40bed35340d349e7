#include "compare/feeds.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/resource.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "compare/feedcompare.h"
#include "compare/textcompare.h"
#include "testsupport.h"

namespace {

struct TItem {
  QByteArray Id, Title, Text;
};

const QByteArray OldDate = "Mon, 01 Jan 2024 08:00:00 GMT";
const QByteArray NewDate = "Tue, 02 Jan 2024 09:30:00 GMT";

QByteArray Served(const QByteArray& Type, const QByteArray& Body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: " + Type + "\r\n\r\n" + Body;
}

QByteArray Rss(const std::vector<TItem>& Items, const QByteArray& Date) {
  QByteArray body =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>\n<title>News</title>"
      "<lastBuildDate>" +
      Date + "</lastBuildDate>\n";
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
  for (const TItem& item : Items)
    body += "<entry><id>urn:" + item.Id + "</id><title>" + item.Title +
            "</title><link rel=\"alternate\" href=\"/" + item.Id + "\"/><updated>" + Date +
            "</updated><content type=\"html\">&lt;p&gt;" + item.Text + "&lt;/p&gt;</content></entry>\n";
  return Served("application/atom+xml", body + "</feed>\n");
}

QByteArray JsonFeed(const std::vector<TItem>& Items, const QByteArray& Date) {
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

const std::vector<TItem> Three = {
    {"a", "Alpha", "first story"}, {"b", "Beta", "second story"}, {"c", "Gamma", "third story"}};

QStringList Titles(const std::vector<TFeedEntry>& Entries) {
  QStringList titles;
  for (const TFeedEntry& entry : Entries) titles << entry.Title;
  return titles;
}

}  // namespace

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
    QString Why;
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
    ASSERT_EQ(old.Kind, format.Kind) << format.Name;
    ASSERT_EQ(Titles(old.Entries), QStringList({"Alpha", "Beta", "Gamma"})) << format.Name;
    EXPECT_EQ(old.Entries[1].Text, "second story") << format.Name;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(format.Name) + ", " + c.Name);
      const QByteArray after = format.Write(c.Items, c.Date);
      const TTextVerdict verdict = CompareTexts(ReadPageText(after), ReadPageText(before), {true, {}, {}});
      EXPECT_EQ(verdict.Why, c.Why);
      EXPECT_EQ(verdict.Changed, !c.Why.startsWith("unchanged"));
      const TFeedChanges changes = CompareFeeds(ReadFeed(after), old);
      EXPECT_EQ(Titles(changes.Added), c.Added);
      QStringList changed;
      for (const TFeedChange& change : changes.Changed) changed << change.New.Title;
      EXPECT_EQ(changed, c.Changed);
      EXPECT_EQ(Titles(changes.Gone), c.Gone);
      if (!c.Added.isEmpty()) {
        EXPECT_TRUE(after.mid(verdict.ChangePos).startsWith(format.NewEntryAt))
            << after.mid(verdict.ChangePos, 20).constData();
      }
    }
  }
}
