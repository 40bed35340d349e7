#include "documents/bookmarks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>

#include "app/messages.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "documents/outlinefiles.h"
#include "documents_fixture.h"
#include "outline/outlinetree.h"
#include "sizelimit_fixture.h"

namespace {

// One line per outline line: level, kind, title and, for page items, the URL.
QStringList Entries(const TOutlineOwner& Owner) {
  QStringList lines;
  for (int i = 1; i <= Owner.Document.Outline1.ItemCount(); ++i) {
    const TmyOutlineItem& item = *Owner.Document.Outline1.Data(i);
    QString line = QString::number(Owner.Document.Outline1.Level(i)) +
                   (item.IsFolder ? " folder " : " page ") + item.Title;
    if (!item.IsFolder) line += " <" + item.Path + ">";
    EXPECT_EQ(Owner.Document.Outline1.Text(i), item.Title);
    lines << line;
  }
  return lines;
}

QStringList Import(TTestHome& Home, const QByteArray& File) {
  WriteFileBytes(Home.Path("bookmarks.htm"), File);
  TFakeOwner owner;
  EXPECT_TRUE(ImportBookmarks(&owner.Document, Home.Path("bookmarks.htm")));
  return Entries(owner);
}

const QByteArray Icon = "ICON=\"data:image/png;base64," + QByteArray(900, 'Q') + "\"";

}  // namespace

TEST(BookmarkImport, BrowserExportsOldAndNew) {
  struct TCase {
    const char* Browser;
    QByteArray File;
    QStringList Expected;
  } cases[] = {
      {"1996",
       "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<!-- This is an automatically generated file.\r\n"
       "It will be read and overwritten.\r\nDo Not Edit! -->\r\n<TITLE>John's Bookmarks</TITLE>\r\n"
       "<H1>John's Bookmarks</H1>\r\n\r\n<DL><p>\r\n"
       "    <DT><H3 ADD_DATE=\"831234567\">Search</H3>\r\n"
       "<DL><p>\r\n"
       "    <DT><A HREF=\"http://www.yahoo.com/\" ADD_DATE=\"831234567\" LAST_VISIT=\"831234999\" "
       "LAST_MODIFIED=\"831234567\">Yahoo!</A>\r\n"
       "    <DT><A HREF=\"http://altavista.digital.com/\" ADD_DATE=\"831234567\" "
       "LAST_VISIT=\"0\">AltaVista</A>\r\n"
       "</DL><p>\r\n"
       "    <DT><A HREF=\"http://home.netscape.com/\">Netscape</A>\r\n"
       "</DL><p>\r\n",
       {"1 folder Search", "2 page Yahoo! <http://www.yahoo.com/>",
        "2 page AltaVista <http://altavista.digital.com/>", "1 page Netscape <http://home.netscape.com/>"}},
      {"current, with icons and descriptions",
       "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<!-- This is an automatically generated file.\n"
       "     It will be read and overwritten.\n     DO NOT EDIT! -->\n"
       "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
       "<meta http-equiv=\"Content-Security-Policy\"\n"
       "      content=\"default-src 'self'; script-src 'none'; img-src data: *; object-src 'none'\"></meta>\n"
       "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks Menu</H1>\n\n<DL><p>\n"
       "    <DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000001\" PERSONAL_TOOLBAR_FOLDER=\"true\">"
       "Bookmarks Toolbar</H3>\n"
       "    <DL><p>\n"
       "        <DT><A HREF=\"https://www.mozilla.org/en-US/firefox/central/\" ADD_DATE=\"1700000000\" "
       "LAST_MODIFIED=\"1700000000\" ICON_URI=\"https://www.mozilla.org/media/img/favicons/favicon.ico\" " +
           Icon + ">Getting Started</A>\n" +
           "        <DT><H3 ADD_DATE=\"1700000002\" LAST_MODIFIED=\"1700000003\">Ünïcode ✓</H3>\n"
           "        <DL><p>\n"
           "            <DT><A HREF=\"https://example.org/ä?q=1&amp;r=2\" ADD_DATE=\"1\" " +
           Icon + ">Grüße</A>\n" +
           "            <DD>a description line\n"
           "        </DL><p>\n"
           "    </DL><p>\n"
           "    <HR>\n"
           "    <DT><A HREF=\"https://www.example.com/\" ADD_DATE=\"1700000004\" "
           "LAST_MODIFIED=\"1700000005\">"
           "Example</A>\n"
           "</DL>\n",
       {"1 folder Bookmarks Toolbar",
        "2 page Getting Started <https://www.mozilla.org/en-US/firefox/central/>", "2 folder Ünïcode ✓",
        "3 page Grüße <https://example.org/ä?q=1&r=2>", "1 page Example <https://www.example.com/>"}},
      {"lower-case markup",
       "<dl><p>\n<dt><h3>Folder</h3>\n<dl><p>\n<dt><a href=\"http://a/\">A</a>\n</dl><p>\n</dl><p>\n",
       {}},
      {"lines without marks",
       "<DL><p>\n<DT>nothing to see\n<DT><A HREF=\"http://a/\">no end\n<DT><A "
       "HREF=\"http://b/\">B</A>\n</DL><p>\n",
       {"1 page B <http://b/>"}},
  };
  for (const TCase& c : cases) {
    TTestHome home;
    EXPECT_EQ(Import(home, c.File), c.Expected) << c.Browser;
    // A file that yields nothing says so rather than nothing.
    const QStringList told =
        c.Expected.isEmpty() ? QStringList{"No bookmarks were found in the file."} : QStringList{};
    EXPECT_EQ(home.Dialogs().Texts(), told) << c.Browser;
  }
}

TEST(BookmarkImport, LongTitlesAndURLsAreCutWhereTheItemStoresThem) {
  TTestHome home;
  const QString title(300, QChar(u'ü'));
  const QString url = "http://h/" + QString(400, 'x');
  WriteFileBytes(home.Path("b.htm"),
                 ("<DL><p>\n<DT><A HREF=\"" + url + "\">" + title + "</A>\n</DL><p>\n").toUtf8());
  TFakeOwner owner;
  ASSERT_TRUE(ImportBookmarks(&owner.Document, home.Path("b.htm")));
  ASSERT_EQ(owner.Document.Outline1.ItemCount(), 1);
  EXPECT_EQ(owner.Document.Outline1.Data(1)->Title, title.left(255));
  EXPECT_EQ(owner.Document.Outline1.Text(1), title.left(255));
  EXPECT_EQ(owner.Document.Outline1.Data(1)->Path, url.left(255));
}

TEST(BookmarkImport, CacheIDsFollowTheIndex) {
  TTestHome home;
  const qint32 cachedSize = StoreCachedCopy(1400000, "http://same/");
  Cache->LastID = 1000000;
  WriteFileBytes(home.Path("b.htm"),
                 "<DL><p>\n"
                 "<DT><A HREF=\"http://same/\" ISUNIQUE_ID=1400000 >same</A>\n"
                 "<DT><A HREF=\"http://other/\" ISUNIQUE_ID=1400000 >other</A>\n"
                 "<DT><A HREF=\"http://bad/\" ISUNIQUE_ID=12ab >bad</A>\n"
                 // the id ending in 3 gives the title its mark, and no blank follows the id
                 "<DT><A HREF=\"http://noblank/\" ISUNIQUE_ID=1500003>noblank</A>\n"
                 "<DT><H3 ISUNIQUE_ID=1600000 >folder</H3>\n"
                 "</DL><p>\n");
  TFakeOwner owner;
  ASSERT_TRUE(ImportBookmarks(&owner.Document, home.Path("b.htm")));
  ASSERT_EQ(owner.Document.Outline1.ItemCount(), 5);
  EXPECT_EQ(owner.Document.Outline1.Data(1)->CacheID, 1400000);
  EXPECT_EQ(owner.Document.Outline1.Data(1)->DataSize, cachedSize);
  EXPECT_EQ(owner.Document.Outline1.Data(2)->CacheID, 1400001);
  EXPECT_EQ(owner.Document.Outline1.Data(3)->CacheID, 1400002);
  EXPECT_EQ(owner.Document.Outline1.Data(4)->CacheID, 1400003);
  EXPECT_EQ(owner.Document.Outline1.Data(5)->CacheID, 0);
  EXPECT_EQ(Cache->LastID, 1400003);
  EXPECT_EQ(home.Dialogs().Texts("message"),
            (QStringList{"The cache ID of http://bad/ in the bookmark file cannot be read; the page starts "
                         "without a stored copy.",
                         "The cache ID of http://noblank/ in the bookmark file cannot be read; the page "
                         "starts without a stored copy."}));
}

TEST(BookmarkImport, TheCodecReadsBytesIntoABareTree) {
  TTestHome home(false);
  TOutlineTree outline;
  int lines = 0;
  const TBookmarkRead read = ImportBookmarksInto(
      "<DL><p>\r\n<DT><H3>F</H3>\r\n<DL><p>\n<DT><A HREF=\"http://a/\" ISUNIQUE_ID=1400000 >a</A>\n"
      "<DT><A HREF=\"http://bad/\" ISUNIQUE_ID=x1 >bad</A>\r\r\n</DL><p>",
      outline, nullptr, [&](int Count) {
        lines = Count;
        return true;
      });
  EXPECT_EQ(read.Problems, QStringList{"The cache ID of http://bad/ in the bookmark file cannot be read; the "
                                       "page starts without a stored copy."});
  EXPECT_EQ(lines, 6);
  ASSERT_EQ(outline.ItemCount(), 3);
  EXPECT_EQ(outline.Level(3), 2);
  EXPECT_EQ(outline.Data(2)->CacheID, 1400000);
  EXPECT_EQ(outline.Data(3)->CacheID, 0);
  EXPECT_EQ(outline.Data(3)->Title, "bad");
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(BookmarkImport, AFileWithoutBookmarksSaysSo) {
  TTestHome home(false);
  QByteArray noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) % 256);
  for (const QByteArray& bytes :
       {noise, QByteArray("<HTML><BODY>no list here</BODY></HTML>\r\n"), QByteArray()}) {
    TOutlineTree outline;
    const TBookmarkRead read = ImportBookmarksInto(bytes, outline, nullptr);
    EXPECT_EQ(read.Problems, QStringList{"No bookmarks were found in the file."});
    EXPECT_EQ(outline.ItemCount(), 0);
  }
}

TEST(BookmarkImport, AppendsMarksModifiedAndPutsTheStatusBack) {
  TTestHome home;
  QByteArray file = "<DL><p>\r\n";
  for (int i = 0; i < 44; ++i)
    file += "<DT><A HREF=\"http://h/" + QByteArray::number(i) + "\">" + QByteArray::number(i) + "</A>\r\n";
  WriteFileBytes(home.Path("b.htm"), file);
  TStatusTextOwner owner;
  AddPage(owner, 1, "already there", "http://first/");
  owner.Status.SetStatusText("before");
  owner.StatusTexts.clear();
  ASSERT_TRUE(ImportBookmarks(&owner.Document, home.Path("b.htm")));
  EXPECT_TRUE(owner.Document.Modified());
  EXPECT_EQ(owner.StatusTexts, (QStringList{"Importing: 20 items", "Importing: 40 items", "before"}));
  EXPECT_EQ(owner.Document.Outline1.ItemCount(), 45);
  EXPECT_EQ(owner.Document.Outline1.Text(1), "already there");
  EXPECT_EQ(owner.Document.Outline1.Text(45), "43");
}

TEST(BookmarkImport, AFileThatCannotBeReadImportsNothingQuietly) {
  TTestHome home;
  QDir().mkdir(home.Path("folder.htm"));
  for (const QString& name : {home.Path("missing.htm"), home.Path("folder.htm")}) {
    TFakeOwner owner;
    owner.Status.SetStatusText("before");
    EXPECT_FALSE(ImportBookmarks(&owner.Document, name));
    EXPECT_FALSE(owner.Document.Modified());
    EXPECT_EQ(owner.Document.Outline1.ItemCount(), 0);
  }
  EXPECT_FALSE(ImportBookmarks(nullptr, home.Path("missing.htm")));
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(BookmarkExport, WritesExactlyTheseLines) {
  TTestHome home;
  TStatusTextOwner owner;
  AddFolder(owner, 1, "F", true);
  AddPage(owner, 2, "P", "http://p/");
  AddFolder(owner, 2, "G");
  AddPage(owner, 3, "Q", "http://q/?a=1");
  AddPage(owner, 1, "R", "http://r/");
  AddFolder(owner, 1, "S");
  AddPage(owner, 2, "T", "http://t/");
  AddFolder(owner, 3, "U");
  owner.Status.SetStatusText("kept");
  ASSERT_TRUE(ExportBookmarks(&owner.Document, home.Path("out.htm")));
  EXPECT_EQ(ReadFileBytes(home.Path("out.htm")),
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
            "<!-- This is an automatically generated file.\r\n"
            "    It will be read and overwritten.\r\n"
            "    Do Not Edit! -->\r\n"
            "<TITLE>Bookmarks</TITLE>\r\n"
            "<H1>Bookmarks</H1>\r\n"
            "<DL><p>\r\n"
            "<DT><H3>F</H3>\r\n"
            "    <DL><p>\r\n"
            "    <DT><A HREF=\"http://p/\" ISUNIQUE_ID=1000001 >P</A>\r\n"
            "    <DT><H3>G</H3>\r\n"
            "        <DL><p>\r\n"
            "        <DT><A HREF=\"http://q/?a=1\" ISUNIQUE_ID=1000002 >Q</A>\r\n"
            "</DL><p>\r\n"
            "</DL><p>\r\n"
            "<DT><A HREF=\"http://r/\" ISUNIQUE_ID=1000003 >R</A>\r\n"
            "<DT><H3>S</H3>\r\n"
            "    <DL><p>\r\n"
            "    <DT><A HREF=\"http://t/\" ISUNIQUE_ID=1000004 >T</A>\r\n"
            "        <DL><p>\r\n"
            "        <DT><H3>U</H3>\r\n"
            "</DL><p>\r\n"
            "</DL><p>\r\n"
            "</DL><p>\r\n");
  EXPECT_EQ(owner.Status.StatusText(), "kept");
}

TEST(BookmarkExport, AnEmptyOutlineClosesTheHeadersList) {
  TTestHome home;
  TFakeOwner owner;
  ASSERT_TRUE(ExportBookmarks(&owner.Document, home.Path("out.htm")));
  EXPECT_TRUE(ReadFileBytes(home.Path("out.htm")).endsWith("<H1>Bookmarks</H1>\r\n<DL><p>\r\n</DL><p>\r\n"));
}

TEST(Bookmarks, ExportThenImportFindsTheCachedCopiesAgain) {
  TTestHome home;
  TFakeOwner owner;
  AddFolder(owner, 1, "News");
  AddPage(owner, 2, "Daily", "http://news.example/daily?x=1&y=\"2\"");
  AddFolder(owner, 2, "Archive");
  AddPage(owner, 3, "Old", "http://news.example/old");
  AddPage(owner, 1, "Top", "http://top.example/");
  for (int i : {2, 4, 5}) {
    TmyOutlineItem* item = owner.Document.Outline1.Data(i);
    item->Data = "HTTP/1.0 200 OK\r\n\r\n" + item->Path.toUtf8();
    item->DataSize = static_cast<qint32>(item->Data.size());
    WriteCacheFile(item);
  }
  ASSERT_TRUE(ExportBookmarks(&owner.Document, home.Path("out.htm")));
  // The address is written as browsers write it, and read back as it was.
  EXPECT_TRUE(ReadFileBytes(home.Path("out.htm"))
                  .contains("HREF=\"http://news.example/daily?x=1&amp;y=&quot;2&quot;\""));
  TFakeOwner imported;
  ASSERT_TRUE(ImportBookmarks(&imported.Document, home.Path("out.htm")));
  EXPECT_EQ(Entries(imported), Entries(owner));
  for (int i : {2, 4, 5}) {
    EXPECT_EQ(imported.Document.Outline1.Data(i)->CacheID, owner.Document.Outline1.Data(i)->CacheID) << i;
    EXPECT_EQ(imported.Document.Outline1.Data(i)->DataSize, owner.Document.Outline1.Data(i)->DataSize) << i;
  }
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(Bookmarks, TheItemsRulesTravelInOneAttributeAndComeBack) {
  TCompareRules rules;
  rules.CompareMode = CompareText;
  rules.WatchOnly = {"div.post > p[title=\"a <b> c\"]"};
  rules.IgnoreText = {"\\d+ visitors & \"more\""};
  rules.JsonPaths = {"$.items[*]['full name']"};
  rules.Render = 1;
  rules.WaitFor = "#price[data-ready=\"yes\"] > b";
  QByteArray exported;
  {
    TTestHome home;
    TFakeOwner owner;
    AddPage(owner, 1, "Daily", "http://news.example/daily");
    AddPage(owner, 1, "Plain", "http://news.example/plain");
    Cache->Rules.Set(owner.Document.Outline1.Data(1)->CacheID, rules);
    ASSERT_TRUE(ExportBookmarks(&owner.Document, home.Path("out.htm")));
    exported = ReadFileBytes(home.Path("out.htm"));
  }
  const QList<QByteArray> lines = exported.split('\n');
  const QByteArray daily =
      *std::find_if(lines.begin(), lines.end(), [](const QByteArray& L) { return L.contains("Daily"); });
  const qsizetype start = daily.indexOf("PAGEMOLE_RULES=");
  const qsizetype end = daily.indexOf(" >Daily</A>");
  EXPECT_LT(daily.indexOf("ISUNIQUE_ID="), start);
  ASSERT_LT(start, end);
  const QByteArray value = daily.mid(start, end - start);
  for (char c : QByteArray(" \"<>")) EXPECT_FALSE(value.contains(c)) << c;
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const QByteArray& L) {
    return L.contains("Plain") && L.contains("PAGEMOLE_RULES");
  }));

  // Another installation, where the first id is taken by another page: the rules follow the item.
  TTestHome home;
  TFakeOwner other;
  AddPage(other, 1, "Someone else", "http://elsewhere.example/");
  Cache->UpdateCacheIndexItem(other.Document.Outline1.Data(1));
  Cache->RaiseLastID(1000010);
  WriteFileBytes(home.Path("in.htm"),
                 QByteArray(exported).replace(
                     "ISUNIQUE_ID=" + QByteArray::number(1000001),
                     "ISUNIQUE_ID=" + QByteArray::number(other.Document.Outline1.Data(1)->CacheID)));
  TFakeOwner imported;
  ASSERT_TRUE(ImportBookmarks(&imported.Document, home.Path("in.htm")));
  ASSERT_EQ(imported.Document.Outline1.ItemCount(), 2);
  const TmyOutlineItem* item = imported.Document.Outline1.Data(1);
  EXPECT_EQ(item->Title, "Daily");
  EXPECT_NE(item->CacheID, other.Document.Outline1.Data(1)->CacheID);
  EXPECT_EQ(Cache->Rules.Get(item->CacheID), rules);
  EXPECT_TRUE(Cache->Rules.Get(imported.Document.Outline1.Data(2)->CacheID).IsDefault());
  EXPECT_TRUE(home.Dialogs().Shown.empty());

  WriteFileBytes(home.Path("bad.htm"), "<DT><A HREF=\"http://x/\" ISUNIQUE_ID=5 PAGEMOLE_RULES=m=7 >X</A>\n");
  TFakeOwner damaged;
  ASSERT_TRUE(ImportBookmarks(&damaged.Document, home.Path("bad.htm")));
  EXPECT_EQ(damaged.Document.Outline1.Data(1)->Title, "X");
  EXPECT_TRUE(home.Dialogs().Texts("message").last().contains("comparison rules of http://x/"));
}

TEST(BookmarkExport, FailuresAreReportedAndKeepTheOldFile) {
  TTestHome home;
  TFakeOwner owner;
  for (int i = 0; i < 300; ++i) AddPage(owner, 1, "page " + QString::number(i), "http://host.example/page");
  EXPECT_FALSE(ExportBookmarks(&owner.Document, home.Path("missing/out.htm")));
  EXPECT_EQ(home.Dialogs().Texts("message"),
            QStringList{"The file " + home.Path("missing/out.htm") +
                        " could not be written: No such file or directory."});

  WriteFileBytes(home.Path("out.htm"), "old bookmarks");
  {
    TFileSizeLimit limit(4096);
    EXPECT_FALSE(ExportBookmarks(&owner.Document, home.Path("out.htm")));
  }
  EXPECT_EQ(ReadFileBytes(home.Path("out.htm")), "old bookmarks");
  EXPECT_EQ(QDir(home.Path()).entryList({"out*"}, QDir::Files), QStringList{"out.htm"});
  EXPECT_EQ(
      home.Dialogs().Texts("message").last(),
      "The file " + home.Path("out.htm") + " could not be written: File too large. The old file is kept.");

  EXPECT_FALSE(ExportBookmarks(nullptr, home.Path("out.htm")));
  EXPECT_EQ(home.Dialogs().Texts("message").last(), "Serious Error - Bad Window while Exporting to HTML.");
}
