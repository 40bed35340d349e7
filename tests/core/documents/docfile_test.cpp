/*
 * Checks the document format from both sides. The writer's output is compared with bytes spelled
 * out in hex, and the reader is fed documents put together by the small helpers below, so an error
 * shared by writer and reader cannot hide. Other tests go through real files, for round trips,
 * status texts and writes that fail. Reading also touches the cache index and its LastID counter,
 * which decide the ids the items get, so tests that depend on them set them first.
 */
#include "documents/docfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QtEndian>

#include "app/messages.h"
#include "app/replacefile.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "documents/fileio.h"
#include "documents/outlinefiles.h"
#include "documents_fixture.h"
#include "outline/outlinetree.h"
#include "sizelimit_fixture.h"

namespace {

// Documents written by hand from the format table, independent of the writer.
QByteArray Word(quint16 Value) {
  // Numbers are little-endian in the file whatever the host uses, so 60 becomes 3c 00.
  char bytes[2];
  qToLittleEndian(Value, bytes);
  return QByteArray(bytes, 2);
}
QByteArray Long(qint32 Value) {
  char bytes[4];
  qToLittleEndian(Value, bytes);
  return QByteArray(bytes, 4);
}
QByteArray Record(quint16 Tag, const QByteArray& Payload = {}) {
  // A record is a two-byte tag, a two-byte payload length and the payload. Without a payload it is
  // four bytes, as in the end record 01 00 00 00.
  return Word(Tag) + Word(static_cast<quint16>(Payload.size())) + Payload;
}
QByteArray Text(quint16 Tag, const QByteArray& Bytes) {
  // The payload opens with its own one-byte text length, so the record length is one more than the
  // text: "F" under tag 6 gives 06 00 02 00 01 46.
  return Record(Tag, char(Bytes.size()) + Bytes);
}
QByteArray Header(const QByteArray& Stamp = "ABCDEFGH") {
  // With the default eight-byte stamp the header is 18 bytes: 2 for the letters, 2 for the number,
  // a zero byte, the stamp length, 8 for the stamp and 4 zero bytes.
  return "PM" + Word(60) + '\0' + char(Stamp.size()) + Stamp + Long(0);
}
QByteArray Folder(quint16 Level, bool Expanded, const QByteArray& Title) {
  // The expanded byte follows the level record without being counted in its length, which stays 2.
  // A reader has to fetch it separately, or every later record would be read one byte off.
  return Record(2, Word(Level)) + char(Expanded ? 1 : 0) + Text(6, Title) + Record(9, Long(0)) + Record(3);
}
QByteArray Page(quint16 Level, const QByteArray& Title, const QByteArray& Path = "http://h/", qint32 ID = 0) {
  return Record(4, Word(Level)) + Text(6, Title) + Text(7, Path) + Record(9, Long(ID)) + Record(5);
}
const QByteArray End = Record(1);

QStringList Titles(const TOutlineOwner& Owner) {
  QStringList titles;
  for (int i = 1; i <= Owner.Document.Outline1.ItemCount(); ++i) titles << Owner.Document.Outline1.Text(i);
  return titles;
}

// The limit is far above what these outlines need, so the device does not fill up and the whole
// output is returned.
QByteArray Written(TOutlineOwner& Owner) {
  TFillingDevice device(1 << 30);
  WriteDocumentTo(Owner.Document.Outline1, device);
  return device.Written;
}

QString ReadError() {
  return QStringLiteral("The file is damaged; the items before the damage were read.");
}

}  // namespace

TEST(DocumentWriter, AnEmptyOutlineIsHeaderAndEndRecord) {
  TTestHome home;
  TFakeOwner owner;
  EXPECT_EQ(Written(owner), QByteArray::fromHex("504d3c000008414243444546474800000000"
                                                "01000000"));
}

TEST(DocumentWriter, RecordsFollowTheTableByteForByte) {
  TTestHome home;
  TFakeOwner owner;
  AddFolder(owner, 1, "F", true);
  TmyOutlineItem& page = AddPage(owner, 2, "T", "http://h/");
  page.Comment = "c";
  // The colon in the password shows that user and password are joined by a colon and stored as one
  // base64 text.
  page.SetAccess("u", "p:w");
  page.IgnoreTimeText = 1;
  page.RetrieveMode = 1;
  page.RetrieveScale = 3;
  // A count above 255 needs both bytes: 300 is 0x012c and appears as 2c 01.
  page.RetrieveCount = 300;
  // Four different bytes make the order visible: 04 03 02 01 in the file.
  page.CacheID = 0x01020304;
  // Empty title, path and comment leave out their records altogether, as do missing credentials
  // and an unset IgnoreTimeText.
  TmyOutlineItem& bare = AddPage(owner, 1, "", "");
  bare.CacheID = 1000003;
  bare.RetrieveMode = 0;
  bare.RetrieveScale = 1;
  bare.RetrieveCount = 7;
  const QByteArray expected =
      QByteArray::fromHex("504d3c000008414243444546474800000000") +
      // folder, level 1, expanded; title; id 0; settings 3 2 5; end
      QByteArray::fromHex("02000200010001 0600020001") + "F" +
      QByteArray::fromHex("090004000000000 0 0b0004000302050003000000") +
      // page, level 2; title; path; comment; id; credentials; ignore; settings
      QByteArray::fromHex("040002000200 0600020001") + "T" + QByteArray::fromHex("07000a0009") + "http://h/" +
      QByteArray::fromHex("0800020001") + "c" + QByteArray::fromHex("0900040004030201 0a00090008") +
      "dTpwOnc=" + QByteArray::fromHex("0c000000 0b00040001032c01 05000000") +
      // page, level 1, nothing but the id and the settings
      QByteArray::fromHex("040002000100 0900040043420f00 0b00040000010700 05000000") +
      QByteArray::fromHex("01000000");
  // Compared as spaced hex so that a failure prints bytes that can be read and lined up.
  EXPECT_EQ(Written(owner).toHex(' '), expected.toHex(' '));
}

TEST(DocumentWriter, LongTextsAreCutBeforeACharacterNotThroughIt) {
  TTestHome home;
  TFakeOwner owner;
  AddPage(owner, 1, QString(200, QChar(u'ü')), "http://h/" + QString(300, 'x'));
  TFakeOwner reader;
  ASSERT_TRUE(ReadDocumentFrom(reader.Document, Written(owner)));
  // Each ü takes two bytes in UTF-8. The limit of 255 bytes holds 127 of them in 254 bytes; half
  // of the next one would fit, but is not written.
  EXPECT_EQ(reader.Document.Outline1.Data(1)->Title, QString(127, QChar(u'ü')));
  // The path is plain ASCII, so here 255 bytes are 255 characters.
  EXPECT_EQ(reader.Document.Outline1.Data(1)->Path, ("http://h/" + QString(300, 'x')).left(255));
}

TEST(DocumentWriter, EveryTwentiethItemIsShownThenDone) {
  TTestHome home;
  TStatusTextOwner owner;
  for (int i = 0; i < 45; ++i) AddPage(owner, 1, "p", "http://h/");
  ASSERT_TRUE(WriteDocument(&owner.Document, home.Path("a.pmo")));
  // Of 45 items the 20th and the 40th give a count; the last five pass without one before the
  // closing text.
  EXPECT_EQ(owner.StatusTexts, (QStringList{"Writing: 20 items", "Writing: 40 items", "Done writing file."}));
  // Only the two counts force a repaint, not the closing text.
  EXPECT_EQ(owner.StatusRepaints, 2);

  TStatusTextOwner reader;
  ASSERT_TRUE(ReadDocument(&reader.Document, home.Path("a.pmo")));
  EXPECT_EQ(reader.StatusTexts,
            (QStringList{"Loading: 20 items", "Loading: 40 items", "Done reading file."}));
  EXPECT_EQ(reader.Document.Outline1.ItemCount(), 45);
}

TEST(DocumentWriter, AFullDeviceStopsTheWriter) {
  TTestHome home;
  TFakeOwner owner;
  AddFolder(owner, 1, "F");
  AddPage(owner, 2, "T", "http://h/").SetAccess("u", "p");
  const QByteArray whole = Written(owner);
  // Each limit is at least one byte short, so the failure falls once on every byte of the header,
  // the records and the end record. A limit equal to the whole size would fit and is left out.
  for (qint64 limit = 0; limit < whole.size(); ++limit) {
    TFillingDevice device(limit);
    EXPECT_THROW(WriteDocumentTo(owner.Document.Outline1, device), TWriteFailure) << limit;
  }
}

TEST(DocumentWriter, AWriteThatFailsKeepsTheOldFile) {
  TTestHome home;
  const QString name = home.Path("outline.pmo");
  WriteFileBytes(name, "the old outline");
  TFakeOwner owner;
  // The 24-character paths alone come to 7200 bytes, well past the 4096 the limit allows.
  for (int i = 0; i < 300; ++i) AddPage(owner, 1, "page " + QString::number(i), "http://host.example/page");
  bool written = true;
  {
    // The limit lives only in this block, so the checks afterwards run without it.
    TFileSizeLimit limit(4096);
    written = WriteDocument(&owner.Document, name);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFileBytes(name), "the old outline");
  // Nothing may be left beside the old file, such as a partly written one.
  EXPECT_EQ(QDir(home.Path()).entryList(QDir::Files), QStringList{"outline.pmo"});
  const QStringList messages = home.Dialogs().Texts("message");
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "The file " + name + " could not be written: File too large. The old file is kept.");
}

TEST(DocumentWriter, AFolderThatDoesNotExistIsReported) {
  TTestHome home;
  TStatusTextOwner owner;
  EXPECT_FALSE(WriteDocument(&owner.Document, home.Path("missing/outline.pmo")));
  ASSERT_EQ(home.Dialogs().Texts("message").size(), 1);
  EXPECT_EQ(home.Dialogs().Texts("message")[0], "The file " + home.Path("missing/outline.pmo") +
                                                    " could not be written: No such file or directory.");
  // The closing text must not appear after a failure, or the status would contradict the message.
  EXPECT_FALSE(owner.StatusTexts.contains("Done writing file."));
}

TEST(DocumentFile, WhatIsWrittenReadsBackTheSame) {
  TTestHome home;
  TFakeOwner owner;
  AddFolder(owner, 1, "News", true);
  TmyOutlineItem& first = AddPage(owner, 2, "Daily", "http://news.example/daily");
  first.Comment = "look at noon";
  // Only the first colon separates the user from the password, so the further colons must survive
  // the trip.
  first.SetAccess("reader", "pass:with:colons");
  first.IgnoreTimeText = 1;
  first.RetrieveMode = 1;
  first.RetrieveScale = 4;
  first.RetrieveCount = 500;
  AddFolder(owner, 2, "Archive", false);
  AddPage(owner, 3, "Old", "http://news.example/old");
  AddFolder(owner, 3, "Deeper", true);
  AddPage(owner, 4, "Bottom", "http://news.example/bottom");
  AddPage(owner, 1, "Ünïcode ✓", "http://example.org/ä");
  AddFolder(owner, 1, "Empty", false);
  for (int i = 1; i <= owner.Document.Outline1.ItemCount(); ++i) {
    TmyOutlineItem* item = owner.Document.Outline1.Data(i);
    // Folders have no stored copy. Each page gets one, so that the reader has something in the
    // cache to find.
    if (item->IsFolder) continue;
    item->Data = "HTTP/1.0 200 OK\r\n\r\n" + item->Path.toUtf8();
    item->DataSize = static_cast<qint32>(item->Data.size());
    item->LastChanged = item->LastSeen = 45000.25;
    WriteCacheFile(item);
  }
  // Noted before the document is written, so ids changed by the writing would show up in the
  // comparison below.
  QList<qint32> ids;
  for (int i = 1; i <= owner.Document.Outline1.ItemCount(); ++i)
    ids << owner.Document.Outline1.Data(i)->CacheID;
  ASSERT_TRUE(WriteDocument(&owner.Document, home.Path("news.pmo")));

  TFakeOwner reader;
  ASSERT_TRUE(ReadDocument(&reader.Document, home.Path("news.pmo")));
  EXPECT_EQ(Describe(reader), Describe(owner));
  for (int i = 1; i <= reader.Document.Outline1.ItemCount(); ++i) {
    const TmyOutlineItem* item = reader.Document.Outline1.Data(i);
    EXPECT_EQ(item->CacheID, ids[i - 1]) << i;
    // The document has no record for the size. A match means the reader took it from the cache by
    // the id.
    EXPECT_EQ(item->DataSize, owner.Document.Outline1.Data(i)->DataSize) << i;
  }
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(DocumentReader, ReadsAHandWrittenDocument) {
  TTestHome home;
  TFakeOwner owner;
  // The lone byte e9 is not valid UTF-8, so the title comes out right only if the reader falls
  // back to Latin-1.
  const QByteArray document =
      // a title from an older file, in Latin-1
      Header() + Folder(1, false, "Shut") + Page(2, "Caf\xe9") +
      // a page with no title record, an unknown record in its middle and credentials without a colon
      Record(4, Word(1)) + Text(7, "http://x/") + Record(13, "12345") + Text(10, "bm9jb2xvbg==") +
      Record(11, QByteArray::fromHex("010402 00")) + Record(12) + Record(5) +
      // credentials whose user name holds a colon: the text is split at its first one
      Record(4, Word(1)) + Text(10, "YTpiOmM=") + Record(5) + End;
  ASSERT_TRUE(ReadDocumentFrom(owner.Document, document));
  // A page without a title record becomes "Untitled", and credentials without a colon are dropped.
  // The last four columns are mode, scale, count and the ignore flag: 1, 4, 2 and 1 come from
  // records 11 and 12, while 3, 2, 5 and 0 are the defaults of items without them.
  EXPECT_EQ(Describe(owner), (QStringList{"1 / folder- / Shut / Shut /  /  / - / 3 / 2 / 5 / 0",
                                          "2 / page / Café / Café / http://h/ /  / - / 3 / 2 / 5 / 0",
                                          "1 / page / Untitled / Untitled / http://x/ /  / - / 1 / 4 / 2 / 1",
                                          "1 / page / Untitled / Untitled /  /  / a|b:c / 3 / 2 / 5 / 0"}));
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(DocumentReader, TheCacheIDRuleOfThisInstallation) {
  TTestHome home;
  const qint32 cachedSize = StoreCachedCopy(1400000, "http://same/");
  Cache->LastID = 1000000;

  TFakeOwner owner;
  const QByteArray folderWithID =
      Record(2, Word(1)) + '\0' + Text(6, "F") + Record(9, Long(1600000)) + Record(3);
  // A folder's stored id is discarded and must not raise the counter either.
  ASSERT_TRUE(ReadDocumentFrom(owner.Document, Header() + folderWithID + End));
  EXPECT_EQ(owner.Document.Outline1.Data(1)->CacheID, 0);
  EXPECT_EQ(Cache->LastID, 1000000);

  ASSERT_TRUE(ReadDocumentFrom(owner.Document, Header() + Page(1, "same", "http://same/", 1400000) +
                                                   Page(1, "other", "http://other/", 1400000) +
                                                   Page(1, "unknown", "http://new/", 1300000) + End));
  const TmyOutlineItem* same = owner.Document.Outline1.Data(2);
  EXPECT_EQ(same->CacheID, 1400000);
  EXPECT_EQ(same->DataSize, cachedSize);
  // The size is known from the index at once, but the content itself is not loaded by the read.
  EXPECT_FALSE(same->CacheLoaded);
  // The other path keeps the id it drew, which the first page's id had raised the counter past.
  EXPECT_EQ(owner.Document.Outline1.Data(3)->CacheID, 1400001);
  EXPECT_EQ(owner.Document.Outline1.Data(3)->DataSize, 0);
  EXPECT_EQ(owner.Document.Outline1.Data(4)->CacheID, 1300000);
  EXPECT_EQ(Cache->LastID, 1400001);
}

TEST(DocumentReader, AnotherInstallationGetsNoticeAndFreshIDs) {
  TTestHome home;
  TFakeOwner owner;
  // The stamp differs from this installation's ABCDEFGH, so the stored ids mean nothing here:
  // 1200000 and 1200001 are replaced by 1000001 and 1000002.
  const QByteArray document =
      Header("QQQQQQQQ") + Page(1, "a", "http://a/", 1200000) + Page(1, "b", "http://b/", 1200001) + End;
  ASSERT_TRUE(ReadDocumentFrom(owner.Document, document));
  EXPECT_EQ(home.Dialogs().Texts("information").size(), 1);
  EXPECT_TRUE(home.Dialogs().Texts("information")[0].startsWith("This file was written on another machine"));
  EXPECT_EQ(owner.Document.Outline1.Data(1)->CacheID, 1000001);
  EXPECT_EQ(owner.Document.Outline1.Data(2)->CacheID, 1000002);
  EXPECT_EQ(Cache->LastID, 1000002);

  // While the startup file loads, the notice is held back, so the count of boxes stays at one
  // after the second read.
  LoadingStartupFile = true;
  ASSERT_TRUE(ReadDocumentFrom(owner.Document, document));
  EXPECT_EQ(home.Dialogs().Texts("information").size(), 1);
}

TEST(DocumentReader, TheCodecNeedsNoCacheNoOwnerAndNoBoxes) {
  TTestHome home(false);
  const QByteArray whole = Header() + Folder(1, true, "one") + Page(2, "two", "http://h/", 1400000) + End;
  TOutlineTree outline;
  QList<int> counts;
  // The callback runs once for every item with the running count. The steps of 20 seen in the
  // status texts are therefore not made by the codec.
  const TDocumentRead read = ReadDocumentInto(whole, outline, nullptr, [&](int Count) {
    counts << Count;
    return true;
  });
  EXPECT_TRUE(read.Success);
  EXPECT_EQ(read.Origin, TDocumentOrigin::ThisInstallation);
  EXPECT_EQ(counts, (QList<int>{1, 2}));
  ASSERT_EQ(outline.ItemCount(), 2);
  EXPECT_TRUE(outline.Expanded(1));
  EXPECT_EQ(outline.Data(2)->CacheID, 1400000);  // as stored: the id step decides what it becomes
  EXPECT_EQ(outline.Data(2)->Owner(), nullptr);

  // The origin is known only once the stamp is complete. Ten bytes of header end after four of its
  // eight letters, which gives Unknown, while a document short of its last byte still names its
  // origin.
  const struct {
    QByteArray Document;
    TDocumentOrigin Origin;
    const char* Reason;
  } cases[] = {
      {Header("QQQQQQQQ") + End, TDocumentOrigin::OtherInstallation, ""},
      {Header().left(10), TDocumentOrigin::Unknown,
       "The file is damaged; the items before the damage were read."},
      {whole.left(whole.size() - 1), TDocumentOrigin::ThisInstallation,
       "The file is damaged; the items before the damage were read."},
  };
  for (const auto& c : cases) {
    TOutlineTree bare;
    const TDocumentRead damaged = ReadDocumentInto(c.Document, bare, nullptr);
    // An empty reason in the table stands for a read that succeeds.
    EXPECT_EQ(damaged.Success, QString(c.Reason).isEmpty()) << c.Reason;
    EXPECT_EQ(damaged.Reason, c.Reason);
    EXPECT_EQ(damaged.Origin, c.Origin) << c.Reason;
  }
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(DocumentReader, DamageEndsTheReadAndKeepsWhatWasPlaced) {
  const QByteArray two = Header() + Folder(1, true, "one") + Page(2, "two");
  // Most cases start with two good items at levels 1 and 2, which must survive. The next level may
  // then be 3 at most, so 4 is refused, as are 0 and 65535. Other cases claim more bytes than
  // follow, such as 0x7fff with three present. A title before any item ends the read at once, so
  // the good page after it is not read.
  struct TCase {
    const char* Name;
    QByteArray Document;
    QStringList Kept;
  } cases[] = {
      {"no end record", two, {"one", "two"}},
      {"level 0", two + Page(0, "zero") + End, {"one", "two"}},
      {"level beyond the line before plus one", two + Page(4, "deep") + End, {"one", "two"}},
      {"huge level", two + Page(65535, "deep") + End, {"one", "two"}},
      {"skipped record past the end", two + Record(13).left(2) + Word(0x7fff) + "abc", {"one", "two"}},
      {"title before any item", Header() + Text(6, "lost") + Page(1, "after") + End, {}},
      {"end of an item that never began", two + Record(5) + End, {"one", "two"}},
      {"title running past the end",
       two + Record(4, Word(1)) + Word(6) + Word(9) + char(200) + "abc",
       {"one", "two"}},
      {"short header", Header().left(10), {}},
  };
  for (const TCase& c : cases) {
    // A new home for each case keeps the messages apart, so exactly one is expected every time.
    TTestHome home;
    TFakeOwner owner;
    EXPECT_FALSE(ReadDocumentFrom(owner.Document, c.Document)) << c.Name;
    EXPECT_EQ(Titles(owner), c.Kept) << c.Name;
    EXPECT_EQ(home.Dialogs().Texts("message"), QStringList{ReadError()}) << c.Name;
  }
}

TEST(DocumentReader, ANegativeLengthSkipsNothing) {
  TTestHome home;
  TFakeOwner owner;
  // As a signed 16-bit number 0xfffb is -5. It must count as zero: going back would read old bytes
  // again, and taken as 65531 it would run past the end.
  ASSERT_TRUE(ReadDocumentFrom(owner.Document, Header() + Word(13) + Word(0xfffb) + Page(1, "kept") + End));
  EXPECT_EQ(Titles(owner), QStringList{"kept"});
}

TEST(DocumentReader, EveryCutOfADocumentIsReportedNotCrashed) {
  TTestHome home;
  const QByteArray whole = Header() + Folder(1, true, "one") + Page(2, "two") + Page(1, "three") + End;
  // Starts with an empty document and stops one byte short of the whole, so every cut lacks at
  // least part of the end record.
  for (qsizetype size = 0; size < whole.size(); ++size) {
    TFakeOwner owner;
    EXPECT_FALSE(ReadDocumentFrom(owner.Document, whole.left(size))) << size;
    EXPECT_LE(owner.Document.Outline1.ItemCount(), 3);
  }
  // All cuts share one home, so its messages add up to one for each size from 0 to the last.
  EXPECT_EQ(home.Dialogs().Texts("message").size(), whole.size());
}

TEST(DocumentFile, NeedsAFormAndAFile) {
  TTestHome home;
  TFakeOwner owner;
  // A null document is refused silently and before any file is created, whereas a real document
  // with a missing file gets a message.
  EXPECT_FALSE(WriteDocument(nullptr, home.Path("a.pmo")));
  EXPECT_FALSE(ReadDocument(nullptr, home.Path("a.pmo")));
  EXPECT_FALSE(QFile::exists(home.Path("a.pmo")));
  EXPECT_TRUE(home.Dialogs().Shown.empty());
  EXPECT_FALSE(ReadDocument(&owner.Document, home.Path("a.pmo")));
  EXPECT_EQ(home.Dialogs().Texts("message"),
            QStringList{"The file " + home.Path("a.pmo") + " cannot be read: No such file or directory."});
}
