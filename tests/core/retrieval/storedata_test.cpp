/*
 * Checks how StoreData judges a response against the copy an item already holds: whether it counts
 * as a change, where, with what note, and which bytes end up in memory and on disk. Most tests
 * hand prepared responses straight to StoreData with a lone item, while two drive whole retrievals
 * from a local scripted server. Compare rules are filed in the cache under the item's CacheID, and
 * the global Settings apply where an item defers to them. A response is compared with what earlier
 * calls left behind, so their order within a test matters.
 */
#include "retrieval/storedata.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "cache/textforms.h"
#include "compare/textformfile.h"
#include "model/kestitem.h"
#include "retrieval_fixture.h"
#include "server_fixture.h"
#include "sizelimit_fixture.h"
#include "testsupport.h"

namespace {

// The time and the story sit in separate elements so that a test can vary one alone; Indent only
// adds bytes between the two paragraphs, which bytes mode would count.
QByteArray Page(const QByteArray& Time, const QByteArray& Story, const QByteArray& Indent = "") {
  return HttpResponse("<html><body><p>Updated <time>" + Time + "</time></p>" + Indent + "<p>" + Story +
                      "</p></body></html>");
}

void Store(TmyOutlineItem& Item, const QByteArray& Response) {
  StoreData(Response, static_cast<qint32>(Response.size()), &Item);
}

class StoreDataTest : public ::testing::Test {
 protected:
  StoreDataTest() {
    // The ID has to exist before SetRules or CacheFileName is used, because both work from
    // Item.CacheID.
    DrawCacheID(&Item);
    Item.Path = "http://127.0.0.1/news";
  }
  // Settings is global and outlives the fixture, so the two fields a test may set go back to 0 for
  // whichever test runs next.
  ~StoreDataTest() override { Settings.CompareMode = Settings.IgnoreDates = 0; }
  // The rules start from a default-constructed object, so nothing but these two fields carries a
  // choice of the test.
  void SetRules(qint32 Mode, qint32 IgnoreDates) {
    TCompareRules rules;
    rules.CompareMode = Mode;
    rules.IgnoreDates = IgnoreDates;
    Cache->Rules.Set(Item.CacheID, rules);
  }

  // Declared before Item, so it is set up first and torn down only after the item is gone.
  TTestHome Home;
  TmyKestrineItem Item{nullptr};
};

}  // namespace

TEST_F(StoreDataTest, TheModeSwitchesWithoutANewRetrieval) {
  Store(Item, Page("08:06", "The council approved the plan."));
  EXPECT_TRUE(Item.Changed);
  // Bytes, the default: a changed clock time after a tag counts.
  Store(Item, Page("08:07", "The council approved the plan."));
  EXPECT_TRUE(Item.Changed);

  // The item's own choice; the copy it holds is the whole response, so no retrieval is needed first.
  SetRules(CompareText, 1);
  const QByteArray noise = Page("08:09", "The council approved the plan.", "\n   ");
  // Two things differ from the 08:07 copy: the time, which the dates rule excuses, and the
  // whitespace, which is no text. The note therefore counts one date and does not mention the
  // indent.
  Store(Item, noise);
  EXPECT_FALSE(Item.Changed);
  EXPECT_EQ(Item.ChangePos, 0);
  EXPECT_EQ(Item.CompareNote, "unchanged: 1 date or time");
  EXPECT_EQ(Item.Data, noise);  // the stored copy stays the response as received

  const QByteArray edit = Page("08:10", "The council rejected the plan.", "\n   ");
  Store(Item, edit);
  EXPECT_TRUE(Item.Changed);
  // ChangePos is an offset into the whole response, headers included, which is why it can be
  // compared with indexOf on the full bytes.
  EXPECT_EQ(Item.ChangePos, edit.indexOf("rejected"));
  EXPECT_EQ(ReadFileBytes(CacheFileName(&Item)), edit);

  // Back to the global setting, which is text mode without the dates rule.
  SetRules(AsGlobalSetting, AsGlobalSetting);
  Settings.CompareMode = CompareText;
  Store(Item, Page("08:11", "The council rejected the plan.", "\n   "));
  EXPECT_TRUE(Item.Changed);
  Settings.IgnoreDates = 1;
  // The time moves from 08:11 to 08:12 and the indent goes away; with the global dates rule now
  // on, neither counts.
  Store(Item, Page("08:12", "The council rejected the plan."));
  EXPECT_FALSE(Item.Changed);
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

TEST_F(StoreDataTest, AKeptTextFormNeverOutlivesItsCopy) {
  SetRules(CompareText, 0);
  Store(Item, Page("1", "alpha"));
  Store(Item, Page("1", "beta"));
  EXPECT_TRUE(Item.Changed);
  // The copy is replaced behind the comparison's back, as a cache load does.
  Item.Data = Page("1", "gamma");
  // The size is held apart from the bytes, so replacing Data by hand means setting both.
  Item.DataSize = static_cast<qint32>(Item.Data.size());
  // The text form kept from the last store is that of "beta". Were it used, "gamma" would count as
  // new; the unchanged verdict shows the form was taken from the replaced copy.
  Store(Item, Page("1", "gamma"));
  EXPECT_FALSE(Item.Changed);
  Store(Item, Page("1", "gamma"));
  EXPECT_FALSE(Item.Changed);
  Store(Item, Page("1", "delta"));
  EXPECT_TRUE(Item.Changed);
  // Only the Date line differs: the same body is not read again.
  const QByteArray later = HttpResponse("<html><body><p>Updated <time>1</time></p><p>delta</p></body></html>",
                                        "Tuesday, 17 Dec 1996 09:00:00 GMT");
  // Guards the test itself: if both responses had equal bytes, the verdict below would say nothing
  // about the Date line.
  ASSERT_NE(later, Item.Data);
  Store(Item, later);
  EXPECT_FALSE(Item.Changed);
  EXPECT_EQ(Item.CompareNote, "unchanged: the same page");
}

namespace {

// The item as a new process finds it: its copy on disk, nothing of it in memory.
void AsANewProcess(TmyOutlineItem& Item) {
  Item.Data.clear();
  // A form left in memory would hide whatever the test puts on disk, so it has to go together with
  // the data.
  Item.DataForm.reset();
  Item.CacheLoaded = false;
}

// The key and text of the form on disk beside the item's copy; an empty text when none can be read.
TStoredTextForm FormOnDisk(const TmyOutlineItem& Item) {
  // The reader returns a variant; when it holds something other than a form, get_if gives null and
  // the caller gets an empty one, whose key matches no real copy.
  const auto read = ReadTextFormBytes(ReadTextFormFile(Item.CacheID));
  const auto* form = std::get_if<TStoredTextForm>(&read);
  return form ? *form : TStoredTextForm();
}

}  // namespace

// The forms planted here pair the key of one page with the text of another. The key decides
// whether a form is accepted and the text decides the verdict, so the result reveals which source
// was read.
TEST_F(StoreDataTest, ANewProcessComparesWithTheOldCopysKeptTextFormAndRemakesAStaleOne) {
  SetRules(CompareText, 1);
  const TCompareRules rules = Cache->Rules.Get(Item.CacheID);
  const QByteArray first = Page("08:01", "The council met.");
  const QByteArray second = Page("08:02", "The council approved the plan.");
  const QByteArray third = Page("08:03", "The council rejected the plan.");
  Store(Item, first);
  EXPECT_EQ(FormOnDisk(Item).Key, TextFormKey(first, rules));
  Store(Item, second);
  ASSERT_TRUE(Item.Changed);
  EXPECT_EQ(FormOnDisk(Item).Key, TextFormKey(second, rules));
  EXPECT_EQ(FormOnDisk(Item).Page.Text, ReadPageText(second).Text);

  // A form that claims the copy on disk holds the third page's text: read instead of the copy, it makes
  // the third page unchanged.
  AsANewProcess(Item);
  WriteTextFormFile(Item.CacheID, TextFormBytes(TextFormKey(second, rules), ReadPageText(third)));
  Store(Item, third);
  EXPECT_FALSE(Item.Changed);
  // An unchanged page does not rewrite the file, so the disk keeps the second page's bytes even
  // though the third was just received.
  EXPECT_EQ(ReadFileBytes(CacheFileName(&Item)), second);

  // A form that does not describe the copy under the item's rules is read as none: the copy is parsed
  // and the change found, and the form beside the new copy is the new copy's.
  TCompareRules otherRules = rules;
  otherRules.Ignore = QStringList{"p"};
  // The text is the third page's on purpose: if one of the forms below were wrongly accepted,
  // storing the third page would come out unchanged and the loop would fail.
  const QByteArray good = TextFormBytes(TextFormKey(second, rules), ReadPageText(third));
  QByteArray otherVersion = good;
  otherVersion[4] = static_cast<char>(TextFormVersion + 1);
  QByteArray damaged = good;
  // Flips a single bit in the middle, so the length and the start stay right and only a check of
  // the content can notice.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
  // In order: a key made under other rules, the key of another copy, the next version number, one
  // flipped bit, one byte short, and bytes that are no form at all.
  const QByteArray stale[] = {TextFormBytes(TextFormKey(second, otherRules), ReadPageText(third)),
                              TextFormBytes(TextFormKey(first, rules), ReadPageText(third)),
                              otherVersion,
                              damaged,
                              good.left(good.size() - 1),
                              QByteArray("not a form")};
  for (const QByteArray& form : stale) {
    SCOPED_TRACE(form.toHex().left(40).toStdString());
    // Each pass ends with the third page on disk, so the second has to be put back before the next
    // form is tried.
    WriteFileBytes(CacheFileName(&Item), second);
    AsANewProcess(Item);
    WriteTextFormFile(Item.CacheID, form);
    Store(Item, third);
    EXPECT_TRUE(Item.Changed);
    EXPECT_EQ(Item.ChangePos, third.indexOf("rejected"));
    EXPECT_EQ(FormOnDisk(Item).Key, TextFormKey(third, rules));
  }

  // With no form on disk and only noise changed, the copy on disk stays, and so does its form, made now.
  DropTextFormFile(Item.CacheID);
  AsANewProcess(Item);
  // The copy on disk is now the third page, from 08:03, so only the ignored time differs. The
  // form's key must be that of the copy that stays, not of the response just compared.
  Store(Item, Page("08:04", "The council rejected the plan."));
  EXPECT_FALSE(Item.Changed);
  EXPECT_EQ(FormOnDisk(Item).Key, TextFormKey(third, rules));
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

namespace {

// Guid and title are the same string, so one word makes an entry; the build date can vary without
// touching the entries.
QByteArray Feed(const QByteArrayList& Items, const QByteArray& Built) {
  QByteArray body = "<rss version=\"2.0\"><channel><lastBuildDate>" + Built + "</lastBuildDate>\n";
  for (const QByteArray& item : Items)
    body += "<item><guid>" + item + "</guid><title>" + item + "</title></item>\n";
  return HttpResponse(body + "</channel></rss>", "Mon, 16 Dec 1996 11:25:53 GMT",
                      "Content-Type: application/rss+xml\r\n");
}

}  // namespace

TEST_F(StoreDataTest, InTextModeAFeedCountsOnlyNewGoneAndChangedEntries) {
  // Stored before the item is switched to text mode; the next comparison reads the entries out of
  // this whole response.
  Store(Item, Feed({"one", "two"}, "Mon"));
  SetRules(CompareText, 0);
  Store(Item, Feed({"two", "one"}, "Tue"));
  EXPECT_FALSE(Item.Changed);
  EXPECT_EQ(Item.CompareNote, "unchanged: the same 2 entries in another order");
  const QByteArray added = Feed({"three", "two", "one"}, "Wed");
  Store(Item, added);
  EXPECT_TRUE(Item.Changed);
  EXPECT_EQ(Item.CompareNote, "changed: 1 new entry");
  // For a new entry the change position is the start of its item element, not the first differing
  // byte, which would lie earlier in the build date.
  EXPECT_EQ(Item.ChangePos, added.indexOf("<item><guid>three"));
  EXPECT_EQ(ReadFileBytes(CacheFileName(&Item)), added);

  // In bytes mode the new build date counts.
  SetRules(CompareBytes, 0);
  Store(Item, Feed({"three", "two", "one"}, "Thu"));
  EXPECT_TRUE(Item.Changed);
}

TEST_F(StoreDataTest, WhatTextModeCannotReadIsComparedByItsBytesAndSaysWhy) {
  TCompareRules rules;
  rules.CompareMode = CompareText;
  // Only the value at this path counts. Below, "served" going from 1 to 2 and the swapped order
  // are ignored, while the price going from 5 to 6 is a change.
  rules.JsonPaths = {"$.price"};
  Cache->Rules.Set(Item.CacheID, rules);
  const auto json = [](const QByteArray& Body) {
    return HttpResponse(Body, "Mon, 16 Dec 1996 11:25:53 GMT", "Content-Type: application/json\r\n");
  };
  Store(Item, json(R"({"price": 5, "served": 1})"));
  Store(Item, json(R"({"served": 2, "price": 5})"));
  EXPECT_FALSE(Item.Changed);
  Store(Item, json(R"({"served": 2, "price": 6})"));
  EXPECT_TRUE(Item.Changed);

  // The brackets balance, so what stops the reader is the depth of 5000 and not a syntax error.
  const QByteArray deep = json(QByteArray(5000, '[') + QByteArray(5000, ']'));
  Store(Item, deep);
  EXPECT_TRUE(Item.Changed);
  EXPECT_TRUE(Item.CompareNote.startsWith(
      "The JSON is nested too deeply to read. Compared by its bytes: First counted difference: body, byte "))
      << Item.CompareNote.toStdString();
  // Identical bytes are settled without reading the JSON, so the note gives the plain verdict and
  // no longer mentions the nesting.
  Store(Item, deep);
  EXPECT_FALSE(Item.Changed);
  EXPECT_EQ(Item.CompareNote, "unchanged: the same page");

  Store(Item, HttpResponse("<html><body>Not found</body></html>", "Mon, 16 Dec 1996 11:25:53 GMT",
                           "Content-Type: application/rss+xml\r\n"));
  EXPECT_TRUE(
      Item.CompareNote.startsWith("The response is served as a feed but holds none (its first element is "
                                  "<html>). Compared by its bytes: "))
      << Item.CompareNote.toStdString();
  EXPECT_TRUE(Home.Dialogs().Shown.empty());
}

// The compare note over real retrievals from a scripted server on 127.0.0.1.
TEST_F(RetrievalTest, TheCompareNoteSaysWhereItCountedOrWhatItExcused) {
  Settings.IgnoreHeaderChanges = false;
  TScriptedServer server;
  const QByteArray second = HttpResponse("<p>version 2</p>");
  // The second response has the first one's body under another Date line, which does not count
  // even with IgnoreHeaderChanges off.
  server.Responses = {HttpResponse("<p>version 1</p>"),
                      HttpResponse("<p>version 1</p>", "Tue, 17 Dec 1996 08:00:01 GMT"), second};
  TmyOutlineItem* item = AddItem(server.Url("/p"));
  Retrieve(item);
  EXPECT_EQ(item->CompareNote, "First copy: there was no earlier copy to compare with.");
  Retrieve(item);
  EXPECT_EQ(item->CompareNote,
            "Unchanged: the bytes differed only in the status line or up to the Date line.");
  Retrieve(item);
  // ChangePos counts from 0, so the newlines before it plus one give the line number counted from
  // 1. The note quotes the whole line, not just the digit that differs.
  const int line = static_cast<int>(second.left(item->ChangePos).count('\n')) + 1;
  EXPECT_EQ(item->CompareNote,
            QString("First counted difference: body, byte %1, line %2: \"<p>version 2</p>\"")
                .arg(item->ChangePos)
                .arg(line));
}

TEST_F(StoreDataTest, ACopyThatCannotBeStoredIsNotTakenSoTheNextRetrievalFindsTheChangeAgain) {
  const QByteArray first = Page("10:00", "first story");
  const QByteArray second = Page("10:05", "second story");
  // The change date is taken from LastRetrieved. Three distinct values, ending in .25, .5 and .75,
  // show which store a date came from.
  Item.LastRetrieved = 45000.25;
  Store(Item, first);
  const QString line = Cache->Value(QString::number(Item.CacheID));
  Item.LastRetrieved = 45000.5;
  {
    // While this object lives, writing the copy fails; the braces end the limit before the second
    // attempt further down.
    TFileSizeLimit full(0);
    Store(Item, second);
  }
  EXPECT_EQ(Item.Outcome(), TRetrievalOutcome::NotStored);
  EXPECT_EQ(RetrievalErrorText(Item.Outcome(), Item.ResultReason),
            "The copy could not be stored: File too large.");
  // Had memory taken the second page, the next retrieval would compare it with itself and the
  // change would be lost.
  EXPECT_EQ(Item.Data, first) << "memory matches the disk";
  EXPECT_FALSE(Item.Changed);
  EXPECT_EQ(Item.LastChanged, 45000.25);
  EXPECT_EQ(Cache->Value(QString::number(Item.CacheID)), line) << "the old change date stays";
  EXPECT_EQ(ReadFileBytes(CacheFileName(&Item)), first);

  // Calling Store directly starts no retrieval, so the failed outcome is cleared by hand.
  Item.SetOutcome(TRetrievalOutcome::NoFailure);
  Item.LastRetrieved = 45000.75;
  Store(Item, second);
  EXPECT_TRUE(Item.Changed);
  EXPECT_EQ(Item.LastChanged, 45000.75);
  EXPECT_EQ(ReadFileBytes(CacheFileName(&Item)), second);
}

// A product page on 127.0.0.1 whose price moves: the item's number conditions decide what counts.
TEST_F(RetrievalTest, APriceCountsOnlyPastItsLimit) {
  const auto product = [](const char* Price) {
    return HttpResponse(QByteArray("<html lang=en><h1>Kettle</h1><p class=price>") + Price + "</p></html>");
  };
  TScriptedServer server;
  server.Responses = {product("$52.00"), product("$47.99"), product("$60.00"), product("$100.00"),
                      product("$112.00")};
  TmyOutlineItem* item = AddItem(server.Url("/kettle"));
  // The ID is drawn before the first retrieval so that the rules can be filed under it in time.
  DrawCacheID(item);
  TCompareRules rules;
  rules.CompareMode = CompareText;
  rules.NumberConditions = {"price: .price below 50"};
  Cache->Rules.Set(item->CacheID, rules);
  Retrieve(item);
  Retrieve(item);
  EXPECT_TRUE(item->Changed);
  EXPECT_EQ(item->CompareNote, "counted: price 47.99 is below 50");
  Retrieve(item);
  EXPECT_FALSE(item->Changed);
  EXPECT_EQ(item->CompareNote, "unchanged: price 60.00 is not below 50");
  rules.NumberConditions = {"price: .price changes by at least 10 %"};
  Cache->Rules.Set(item->CacheID, rules);
  // 100.00 is more than 10 % away from both earlier prices, 47.99 and 60.00.
  Retrieve(item);
  EXPECT_TRUE(item->Changed);
  Retrieve(item);
  EXPECT_TRUE(item->Changed);
  // From 100.00 to 112.00 is 12 / 100, or 12 %, which is past the 10 % limit.
  EXPECT_EQ(item->CompareNote, "counted: price 112.00 moved by 12 % from 100.00");
}
