/*
 * Checks how the changes view compares a kept copy of a page with the current one, as running text
 * and as a feed. The fixture puts an earlier and a current response in the cache, the view is
 * asked for the changes since a fixed time, and the tests read its summary, its text and its
 * character formats. Walking is tested through the view's own shortcuts, with the selection
 * telling which change is current. Store has to run before ShowChanges, as it supplies both sides
 * of the comparison.
 */
#include "viewers/changesview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <algorithm>

#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "cache/keptcopies.h"
#include "model/kestitem.h"
#include "server_fixture.h"
#include "testsupport.h"

namespace {

// A TDateTime counts days, so the time of day is minutes over 1440: 494 / 1440 is 08:14.
constexpr TDateTime Seen = 46378.0 + (8 * 60 + 14) / 1440.0;

// Cached data is a whole HTTP response, so the body needs a status line and the blank line that
// ends the headers.
QByteArray Response(const QByteArray& Body) {
  return "HTTP/1.0 200 OK\r\n\r\n" + Body;
}

class ChangesViewTest : public testing::Test {
 protected:
  // The cache ID is drawn first because the kept copies and the comparison rules are filed under
  // it.
  ChangesViewTest() {
    DrawCacheID(&Item);
    Item.Path = "http://127.0.0.1/p";
  }
  // The copy seen at Seen is kept; the item holds Current.
  void Store(const QByteArray& Earlier, const QByteArray& Current) {
    // The earlier text has to be the current file when KeepCurrentCopy runs, as that is what gets
    // kept under the time Seen. The file is then removed, so the second write starts a new one.
    // The item's Data and DataSize are set to match the file.
    WriteFileBytes(CacheFileName(&Item), Response(Earlier));
    KeepCurrentCopy(Item.CacheID, Seen);
    QFile::remove(CacheFileName(&Item));
    WriteFileBytes(CacheFileName(&Item), Response(Current));
    Item.Data = Response(Current);
    Item.DataSize = static_cast<qint32>(Item.Data.size());
  }
  // Qt's selectedText gives U+2029, not a newline, where a selection crosses paragraphs.
  QString Selected() const { return View.ChangesMemo->textCursor().selectedText(); }
  // Triggers the matching action directly, so the test needs neither keyboard focus nor an active
  // window.
  void Press(const QKeySequence& Key) {
    for (QAction* action : View.actions())
      if (action->shortcut() == Key) action->trigger();
  }

  // Members are built in this order and destroyed in reverse, so the test home outlives the item
  // and the view.
  TTestHome Home;
  TmyKestrineItem Item{nullptr};
  TChangesView View;
};

}  // namespace

TEST_F(ChangesViewTest, F3AndShiftF3WalkTheChangesSinceTheLastLook) {
  Store("<p>alpha beta gamma delta epsilon", "<p>alpha BETA gamma delta new epsilon zeta");
  View.ShowChanges(&Item, Seen);
  EXPECT_TRUE(View.ChangesSummary->text().startsWith("3 changes since "))
      << View.ChangesSummary->text().toStdString();
  QStringList walked;
  for (int k = 0; k < 4; ++k) {
    Press(QKeySequence(Qt::Key_F3));
    walked << Selected();
  }
  // A replaced word is one change, selected with its old and new form together. The fourth step
  // goes round from the last change to the first, and the step back that follows goes round the
  // other way.
  EXPECT_EQ(walked, QStringList({"beta BETA", "new", "zeta", "beta BETA"}));
  Press(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  EXPECT_EQ(Selected(), "zeta");
  Press(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  EXPECT_EQ(Selected(), "new");

  // Struck through and underlined, so the marks read without colour.
  QTextCursor cursor(View.ChangesMemo->document());
  const QString text = View.ChangesMemo->toPlainText();
  // A cursor without a selection reports the format of the character before it, so it is set one
  // place into the word.
  cursor.setPosition(static_cast<int>(text.indexOf("beta")) + 1);
  EXPECT_TRUE(cursor.charFormat().fontStrikeOut());
  cursor.setPosition(static_cast<int>(text.indexOf("BETA")) + 1);
  EXPECT_TRUE(cursor.charFormat().fontUnderline());
  cursor.setPosition(static_cast<int>(text.indexOf("gamma")) + 1);
  EXPECT_FALSE(cursor.charFormat().fontStrikeOut() || cursor.charFormat().fontUnderline());
}

TEST_F(ChangesViewTest, AMissingEarlierCopySaysSoAndShowsTheCurrentOne) {
  Store("<p>before", "<p>after");
  // Removes the file of the kept copy, which leaves the view with nothing to compare the current
  // text with.
  QFile::remove(KeptCopies(Item.CacheID).front().FileName);
  View.ShowChanges(&Item, Seen);
  EXPECT_EQ(View.ChangesSummary->text(),
            "No earlier copy to compare with (none is kept); this is the current copy.");
  EXPECT_EQ(View.ChangesMemo->toPlainText(), "\nafter");
  EXPECT_FALSE(View.NextChangeBtn->isEnabled());

  Store("<p>before", "<p>after");
  // Here the kept file exists but is too short to be a response, and the summary has to name that
  // reason instead.
  WriteFileBytes(KeptCopies(Item.CacheID).front().FileName, "cut");
  View.ShowChanges(&Item, Seen);
  EXPECT_TRUE(View.ChangesSummary->text().endsWith(": it is cut short); this is the current copy."))
      << View.ChangesSummary->text().toStdString();
}

TEST_F(ChangesViewTest, APageWhoseEveryWordChangedIsOneChange) {
  QByteArray before, after;
  for (int k = 0; k < 8000; ++k) {
    before += "w" + QByteArray::number(k % 700) + " ";
    after += "x" + QByteArray::number(k % 700) + " ";
  }
  Store(before, after);
  View.ShowChanges(&Item, Seen);
  EXPECT_TRUE(View.ChangesSummary->text().startsWith("1 change since "));
  Press(QKeySequence(Qt::Key_F3));
  // Both texts end in a space and the selection lacks the last one: "w0 " and "x0 " would give "w0
  // x0", 3 + 3 - 1 = 5 characters.
  EXPECT_EQ(Selected().size(), before.size() + after.size() - 1);
}

TEST_F(ChangesViewTest, AFeedListsItsNewEntriesAsLinksThenTheChangedAndGoneOnes) {
  TCompareRules rules;
  rules.CompareMode = CompareText;
  Cache->Rules.Set(Item.CacheID, rules);
  const auto atom = [](const QByteArray& Entries) {
    return "<feed xmlns=\"http://www.w3.org/2005/Atom\"><updated>now</updated>" + Entries + "</feed>";
  };
  const auto entry = [](const QByteArray& Id, const QByteArray& Title, const QByteArray& Href,
                        const QByteArray& Text = "same text") {
    return "<entry><id>" + Id + "</id><title>" + Title + "</title><link href=\"" + Href + "\"/><content>" +
           Text + "</content></entry>";
  };
  // Entries 5 and 6 are new, 3 has other content, 2 has another title, 4 is gone and 1 is the
  // same, which makes five changes. Changed entries are listed in the order of the current feed,
  // so 3 comes before 2.
  Store(atom(entry("1", "Kept", "/kept") + entry("2", "Old title", "/two") +
             entry("3", "Same title", "/three") + entry("4", "Gone away", "/four")),
        atom(entry("5", "Brand new", "/posts/new") + entry("6", "Sneaky", "javascript:alert(1)") +
             entry("3", "Same title", "/three", "other text") + entry("1", "Kept", "/kept") +
             entry("2", "New title", "/two")));
  Item.Path = "http://127.0.0.1:1/feeds/atom.xml";
  View.ShowChanges(&Item, Seen);
  EXPECT_TRUE(View.ChangesSummary->text().startsWith("5 changes since "))
      << View.ChangesSummary->text().toStdString();
  EXPECT_EQ(
      View.ChangesMemo->toPlainText(),
      "New entries\nBrand new\nSneaky\nChanged entries\nSame title\nsame other text\nNew title  was: Old "
      "title\nGone entries\nGone away");

  const QString text = View.ChangesMemo->toPlainText();
  const auto formatAt = [&](const QString& Word) {
    QTextCursor cursor(View.ChangesMemo->document());
    cursor.setPosition(static_cast<int>(text.indexOf(Word)) + 1);
    return cursor.charFormat();
  };
  EXPECT_EQ(formatAt("Brand new").anchorHref(), "http://127.0.0.1:1/posts/new");
  // An entry whose link is a javascript address is still listed, but as plain text that cannot be
  // clicked.
  EXPECT_FALSE(formatAt("Sneaky").isAnchor());
  EXPECT_TRUE(formatAt("Old title").fontStrikeOut());
  EXPECT_TRUE(formatAt("Gone away").fontStrikeOut());
  EXPECT_TRUE(formatAt("other").fontUnderline());

  QStringList walked;
  for (int k = 0; k < 6; ++k) {
    Press(QKeySequence(Qt::Key_F3));
    walked << Selected();
  }
  // A changed entry is one stop even where it fills two lines. With five changes, the sixth step
  // is back at the first.
  EXPECT_EQ(walked, QStringList({"Brand new", "Sneaky", QString("Same title\u2029same other text"),
                                 "New title  was: Old title", "Gone away", "Brand new"}));

  // The link opens in the browser through its endpoint on 127.0.0.1.
  TScriptedServer endpoint(TServerScript::Answer, HttpResponse(R"({"id":"TAB1","type":"page"})"));
  AnswerAsBrowser(endpoint);
  Settings.BrowserPath.clear();
  Settings.DebugPort = endpoint.Port();
  // Emitting the signal stands for a click on the link, without having to find its place on
  // screen.
  emit View.ChangesMemo->anchorClicked(QUrl(formatAt("Brand new").anchorHref()));
  ASSERT_FALSE(endpoint.Requests.empty());
  // The page address travels as the query of the request, so its colons and slashes must be
  // percent-encoded. The request may come among others, hence the search.
  EXPECT_TRUE(std::any_of(endpoint.Requests.begin(), endpoint.Requests.end(), [](const QByteArray& Request) {
    return Request.startsWith("PUT /json/new?http%3A%2F%2F127.0.0.1%3A1%2Fposts%2Fnew HTTP/1.1\r\n");
  }));
  EXPECT_TRUE(Home.Dialogs().Shown.empty());

  // The same entries in another order are no change.
  Store(atom(entry("2", "Old title", "/two") + entry("1", "Kept", "/kept")),
        atom(entry("1", "Kept", "/kept") + entry("2", "Old title", "/two")));
  // Entries are matched by their id and not by their place in the feed, so swapping them counts as
  // nothing.
  View.ShowChanges(&Item, Seen);
  EXPECT_TRUE(View.ChangesSummary->text().startsWith("0 changes since "))
      << View.ChangesSummary->text().toStdString();
  EXPECT_EQ(View.ChangesMemo->toPlainText(), "No entry is new, changed or gone.");
  EXPECT_FALSE(View.NextChangeBtn->isEnabled());

  // Compared by its bytes, the feed is a text like any other.
  rules.CompareMode = CompareBytes;
  // The rules are read again at the next ShowChanges, so storing them is enough to change how the
  // same two copies are shown.
  Cache->Rules.Set(Item.CacheID, rules);
  View.ShowChanges(&Item, Seen);
  EXPECT_FALSE(View.ChangesMemo->toPlainText().startsWith("New entries"));
}
