/*
 * Compares pairs of pages that differ in one known way and checks the verdict: whether the change
 * counts, where it is and how it is explained. Page builds a news page from Template and Base with
 * one field replaced, and Compare passes both copies through ReadPageText to CompareTexts. Unless
 * a test gives its own rules, changed dates and times are excused. Further tests cover ignore
 * patterns, phrases that alone make a change count, selectors and count words in several
 * languages.
 */
#include "compare/textcompare.h"

#include <gtest/gtest.h>

#include <QHash>

#include "compare/changes.h"
#include "server_fixture.h"

namespace {

// A small news page; each case changes what one of the {NAMES} holds.
const QByteArray Template =
    "<html lang=\"en\"><head><title>{TITLE}</title><script nonce=\"{NONCE}\">var a = 1;</script>"
    "<link rel=\"stylesheet\" href=\"/site.css?v={CSS}\"></head>{INDENT}"
    "<body><header><time>{TIME}</time> <span>{DATE}</span></header>{INDENT}"
    "<article><p>Published {ISO} and updated {REL}</p>{INDENT}"
    "<p {ATTRS}>The council {SENTENCE} the plan. Tickets cost {PRICE}. The town has {FIGURE} people, "
    "more than in {YEAR}.</p>{PARA}"
    "<p><a href=\"{LINK}\">Read more</a> <img src=\"{IMG}\"></p>"
    "<form><input type=\"hidden\" name=\"csrf\" value=\"{TOKEN}\"></form>"
    "<p><span>{COUNTER}</span></p></article></body></html>";

// The value of each placeholder in the unedited page. No value contains a placeholder, so the
// order in which the hash yields them has no effect on the result.
const QHash<QByteArray, QByteArray> Base = {{"TITLE", "Town news"},
                                            {"NONCE", "r4nd0m"},
                                            {"CSS", "12"},
                                            {"INDENT", ""},
                                            {"TIME", "08:06"},
                                            {"DATE", "Apr 16, 2015"},
                                            {"ISO", "2013-09-29"},
                                            {"REL", "5 minutes ago"},
                                            {"ATTRS", "class=\"a\" id=\"b\""},
                                            {"SENTENCE", "approved"},
                                            {"PRICE", "$12.50"},
                                            {"FIGURE", "104 million"},
                                            {"YEAR", "1999"},
                                            {"PARA", ""},
                                            {"LINK", "/story/1?utm_source=feed"},
                                            {"IMG", "/pic.jpg?v=1"},
                                            {"TOKEN", "abc123"},
                                            {"COUNTER", "76 comments"}};

// Without arguments this gives the unedited page. A Name that is no key of Base gives the same
// page without complaint, so callers must check that the result differs.
QByteArray Page(const QByteArray& Name = {}, const QByteArray& Value = {}) {
  QByteArray body = Template;
  for (auto it = Base.begin(); it != Base.end(); ++it)
    body.replace("{" + it.key() + "}", it.key() == Name ? Value : it.value());
  return HttpResponse(body);
}

// One edit with the answers expected from both modes. Each edit here changes the bytes; the two
// modes part where the change is noise.
struct TCase {
  const char* Name;
  QByteArray Field;
  QByteArray NewValue;
  bool ChangedInText;  // with IgnoreDates
  bool ChangedInBytes;
  const char* Why;  // for the cases text mode excuses
};

// Rules hold, in order, whether dates are ignored, the patterns to ignore and the phrases that
// make a change count. NoteNoise is not called here, so these tests also cover forms that reach
// CompareTexts without it.
TTextVerdict Compare(const QByteArray& New, const QByteArray& Old, const TTextRules& Rules = {true, {}, {}}) {
  return CompareTexts(ReadPageText(New), ReadPageText(Old), Rules);
}

}  // namespace

TEST(TextCompare, NoiseAndEditsInBothModes) {
  // The page holds several dates and times, yet the account says "1 date or time": it counts those
  // that differ, not those present.
  const TCase cases[] = {
      {"a time right after a tag", "TIME", "08:07", false, true, "unchanged: 1 date or time"},
      {"a date with a comma", "DATE", "Apr 17, 2015", false, true, "unchanged: 1 date or time"},
      {"an ISO date", "ISO", "2013-09-30", false, true, "unchanged: 1 date or time"},
      {"a relative time", "REL", "2 hours ago", false, true, "unchanged: 1 date or time"},
      {"a counter", "COUNTER", "1.2K comments", false, true, "unchanged: 1 counter"},
      {"a hidden token", "TOKEN", "zzz999", false, true, "unchanged: only markup changed"},
      {"a script nonce", "NONCE", "n0nce2", false, true, "unchanged: only markup changed"},
      {"a cache-buster on an image", "IMG", "/pic.jpg?v=2", false, true, "unchanged: only markup changed"},
      {"a cache-buster on a style sheet", "CSS", "13", false, true, "unchanged: only markup changed"},
      {"re-indented markup", "INDENT", "\n      ", false, true, "unchanged: only markup changed"},
      {"reordered attributes", "ATTRS", "id=\"b\" class=\"a\"", false, true,
       "unchanged: only markup changed"},
      {"a tracking parameter", "LINK", "/story/1?utm_source=mail&gclid=5", false, true, nullptr},
      {"a changed sentence", "SENTENCE", "rejected", true, true, nullptr},
      {"a paragraph added", "PARA", "<p>A new paragraph.</p>", true, true, nullptr},
      {"a price", "PRICE", "$13.50", true, true, nullptr},
      {"a number in prose", "FIGURE", "105 million", true, true, nullptr},
      {"a bare year", "YEAR", "2000", true, true, nullptr},
      {"a link target", "LINK", "/story/2", true, true, nullptr},
      {"the title", "TITLE", "Town news: flood", true, true, nullptr},
  };
  const QByteArray old = Page();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray changed = Page(c.Field, c.NewValue);
    // Catches a misspelt field name, which would leave the page as it was and make the excused
    // cases pass for nothing.
    ASSERT_NE(changed, old);
    // The byte comparison is the counterweight: it must see the very edits that the text form
    // hides.
    EXPECT_EQ(CompareCopies(changed, old, true, false).Changed, c.ChangedInBytes);
    const TTextVerdict verdict = Compare(changed, old);
    EXPECT_EQ(verdict.Changed, c.ChangedInText);
    // A null Why leaves the account unchecked, as for the tracking parameter, which is excused as
    // well.
    if (c.Why) {
      EXPECT_EQ(verdict.Why, c.Why);
    }
    // Every edit counts, in both directions.
    EXPECT_EQ(Compare(old, changed).Changed, c.ChangedInText);
  }
  // Without the dates rule a changed time counts; identical copies never do.
  EXPECT_TRUE(Compare(Page("TIME", "08:07"), old, {false, {}, {}}).Changed);
  EXPECT_FALSE(Compare(old, old).Changed);
}

// The two sides of a pair need not look alike: "just now" may turn into "yesterday". The last rows
// are counts, which must be excused in the same sentence.
TEST(TextCompare, DateForms) {
  const char* forms[][2] = {{"10:14", "10:15"},
                            {"10:14:03", "10:14:09"},
                            {"9:01PM", "9:02PM"},
                            {"10:14 AM", "11:14 AM"},
                            {"Dec 21, 2026", "Dec 22, 2026"},
                            {"21 December 2026", "22 December 2026"},
                            {"21st December", "22nd December"},
                            {"2026-12-21", "2026-12-22"},
                            {"12/21/2026", "12/22/2026"},
                            {"21/12/2026", "22/12/2026"},
                            {"21.12.2026", "22.12.2026"},
                            {"2026-12-21T10:14:03Z", "2026-12-21T10:15:00Z"},
                            {"just now", "yesterday"},
                            {"2h", "3h"},
                            {"Comments (12)", "Comments (13)"},
                            {"1.2K views", "1.3K views"},
                            {"3 likes", "4 likes"}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form[0]);
    // Fixed words on both sides keep the form inside running text, so it has to be recognised
    // without help from the markup.
    const auto page = [](const char* Text) {
      return HttpResponse(QByteArray("<p>Posted ") + Text + " by Ann</p>");
    };
    EXPECT_FALSE(Compare(page(form[1]), page(form[0])).Changed);
  }
  // Names of months in the page's own language.
  const auto german = [](const char* Date) {
    // The lang attribute tells which month names to expect; "Dezember" is not an English one.
    return HttpResponse(QByteArray("<html lang=\"de\"><p>Am ") + Date + " geschrieben</p></html>");
  };
  EXPECT_FALSE(Compare(german("21. Dezember 2026"), german("22. Dezember 2026")).Changed);
}

// ChangePos is a byte offset in the new response, not in its text. The entity before the change is
// five bytes in the copy and one in the text, so a position carried over from the text by a fixed
// shift would miss the word.
TEST(TextCompare, ChangePosIsTheChangedWordInTheNewCopy) {
  const QByteArray old = HttpResponse(
      "<p>Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln &amp; mehr</p><p>Alpha beta</p>");
  const QByteArray changed = HttpResponse(
      "<p>Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln &amp; mehr</p><p>Alpha gamma</p>");
  const TTextVerdict verdict = Compare(changed, old);
  EXPECT_TRUE(verdict.Changed);
  EXPECT_EQ(verdict.ChangePos, changed.indexOf("gamma"));
}

TEST(TextCompare, IgnoreRulesAndCountOnlyWhen) {
  const auto page = [](const QByteArray& Text) { return HttpResponse("<p>" + Text + "</p>"); };
  // The dates rule is off, so whatever is excused below is excused by the pattern.
  const TTextRules visitors{false, {"Visitors: \\d+"}, {}};
  const TTextVerdict excused = Compare(page("Visitors: 17 Hello"), page("Visitors: 12 Hello"), visitors);
  EXPECT_FALSE(excused.Changed);
  EXPECT_EQ(excused.Why, "unchanged: 1 ignore rule");
  // The pattern covers the number but not the word after it, so an excused stretch must not hide a
  // real edit next to it.
  EXPECT_TRUE(Compare(page("Visitors: 17 Goodbye"), page("Visitors: 12 Hello"), visitors).Changed);

  // A pattern that backtracks forever meets its limit: the copy counts, and says why.
  const TTextVerdict runaway = Compare(page(QByteArray(30000, 'a') + " b"),
                                       page(QByteArray(30000, 'a') + " c b"), {false, {"(a|a)+b"}, {}});
  // A blank parts the run of a's from the b, so the pattern fails there, but each a can match in
  // two ways and the tries double with every letter. When matching gives up, the change has to
  // count, as dropping it would lose an edit without a word.
  EXPECT_TRUE(runaway.Changed);
  EXPECT_TRUE(runaway.Why.contains("limit")) << runaway.Why.toStdString();

  // A plain entry is a phrase to find as it stands; one between slashes is a regular expression.
  const TTextRules soldOut{false, {}, {"Sold out", "/only \\d+ left/"}};
  // The price differs, but neither copy holds one of the phrases, so the change does not count.
  EXPECT_FALSE(Compare(page("Price 10, in stock"), page("Price 9, in stock"), soldOut).Changed);
  const QByteArray gone = page("Price 10, Sold out");
  const TTextVerdict appeared = Compare(gone, page("Price 10, in stock"), soldOut);
  EXPECT_TRUE(appeared.Changed);
  // The place is where the phrase starts in the new copy.
  EXPECT_EQ(appeared.ChangePos, gone.indexOf("Sold"));
  // A phrase that goes away counts just as one that appears.
  EXPECT_TRUE(Compare(page("Price 10, in stock"), gone, soldOut).Changed);
  // "only 3 left" is found through the expression between slashes.
  EXPECT_TRUE(Compare(page("Hurry, only 3 left"), page("Plenty"), soldOut).Changed);
}

TEST(TextCompare, SelectorsThatMatchNothingSaySo) {
  const QByteArray old = HttpResponse("<div id=main>one</div>");
  const QByteArray changed = HttpResponse("<div id=main>two</div>");
  // Neither copy has the element, so both texts are empty and equal. The account must say so, or a
  // selector that has stopped matching would look like a page that does not change.
  const TTextVerdict verdict =
      CompareTexts(ReadPageText(changed, {".missing"}), ReadPageText(old, {".missing"}), {});
  EXPECT_FALSE(verdict.Changed);
  EXPECT_EQ(verdict.Why, "nothing to watch");
  EXPECT_TRUE(CompareTexts(ReadPageText(changed, {"#main"}), ReadPageText(old, {"#main"}), {}).Changed);
  // Ignoring the one element that differs leaves nothing to compare, which is no change either.
  EXPECT_FALSE(
      CompareTexts(ReadPageText(changed, {}, {"#main"}), ReadPageText(old, {}, {"#main"}), {}).Changed);
}

// A number is a count when a count word of the page's language stands beside it, before it as in
// "Antworten: 11" or after it as in "12 Kommentare".
TEST(TextCompare, CountsBesideTheirWordsInThePagesLanguage) {
  struct TCase {
    const char* Lang;
    const char* Old;
    const char* New;
    bool Changed;
  };
  // Grouping follows the language too: "2.381" and "1 204 311" are each one number. In "Lost 3-6
  // Visitors: 104233" the label belongs to the number after its colon, so the change from 6 to 7
  // counts.
  const TCase cases[] = {
      {"de", "Diskussion: 12 Kommentare", "Diskussion: 13 Kommentare", false},
      {"de", "Antworten: 11 Zugriffe: 2.381", "Antworten: 12 Zugriffe: 2.397", false},
      {"de", "Sie sind Besucher Nr. 388211", "Sie sind Besucher Nr. 388230", false},
      {"fr", "Vid\xC3\xA9o : 1 204 311 vues", "Vid\xC3\xA9o : 1 206 090 vues", false},
      {"fr", "R\xC3\xA9ponses : 18", "R\xC3\xA9ponses : 19", false},
      {"es", "Leer 41 comentarios", "Leer 44 comentarios", false},
      {"it", "Mi piace 12.044", "Mi piace 12.061", false},
      {"pt-BR", "10 mil+ vendidos", "20 mil+ vendidos", false},
      {"en", "4.7 stars, 12.4K reviews", "4.7 stars, 12.5K reviews", false},
      {"en", "14 people are looking right now", "9 people are looking right now", false},
      // The score before a label is no count, nor is a number in prose.
      {"en", "Lost 3-6 Visitors: 104233", "Lost 3-7 Visitors: 104233", true},
      {"en", "The council approved 12 new homes", "The council approved 14 new homes", true},
  };
  for (const TCase& c : cases) {
    // Lang goes into the html element, from where ReadPageText takes the page's language.
    const auto page = [&c](const char* Text) {
      return HttpResponse(QByteArray("<html lang=\"") + c.Lang + "\"><p>" + Text + "</p></html>");
    };
    EXPECT_EQ(Compare(page(c.New), page(c.Old)).Changed, c.Changed) << c.Old;
  }
}
