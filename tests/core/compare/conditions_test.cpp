/*
 * Checks how numbers are read out of page text, how a condition entry is split into name, place,
 * test and limit, and how such a condition decides whether a difference between two copies counts.
 * Most tests build two whole HTTP responses, pass them through ReadPageText and CompareTexts, and
 * compare the wording of the verdict with the expected note. The page's language travels inside
 * the response, in the html element, and decides how a doubtful separator is read. The same
 * conditions then run on JSON documents, where the place is a JSON path.
 */
#include "compare/conditions.h"

#include <gtest/gtest.h>

#include "compare/numbers.h"
#include "compare/textcompare.h"
#include "server_fixture.h"

namespace {

// A product page in Lang whose price element holds Price; Note changes the rest of the page.
QByteArray Product(const char* Lang, const QString& Price, const char* Note = "In stock") {
  // Price goes in as markup, not escaped, so a test can pass elements inside it, as the one with
  // ten spans does. It is encoded as UTF-8 because the euro sign is among the prices.
  return HttpResponse(QByteArray("<html lang=\"") + Lang + "\"><h1>Espresso machine</h1><p class=price>" +
                      Price.toUtf8() + "</p><p class=note>" + Note + "</p></html>");
}

// Runs the whole path for two responses, the new copy first. ReadPageText gets no selection here,
// so the conditions alone say which place matters.
TTextVerdict Compare(const QByteArray& New, const QByteArray& Old, const QStringList& Conditions,
                     const QStringList& CountOnlyWhen = {}) {
  // The options are filled by position. CountOnlyWhen and Conditions are both string lists, so
  // swapping them would still compile and test the wrong rule.
  return CompareTexts(ReadPageText(New), ReadPageText(Old), {true, {}, CountOnlyWhen, Conditions});
}

}  // namespace

// Where both separators occur, the last one is the decimal sign: "1.299,00" is 1299.00 and
// "$1,299.00" is too. A separator that repeats, as in "1,234,567", can only be grouping. Digits
// glued to letters, as in "E01" and "v2", are no numbers.
TEST(Numbers, PricesInThePagesLanguageAndInEnglish) {
  const struct {
    // A literal is split where a digit follows a hex escape, since the escape would otherwise take
    // that digit as part of itself.
    const char* Text;
    // May carry a region, as "de-CH" does. Empty stands for a page that names no language, and
    // then "1,299" is read the English way, as 1299.
    const char* Lang;
    // The normal form: no grouping, a dot as decimal sign, a plain hyphen for the minus sign, and
    // decimals kept as written, so "12.5" stays "12.5" and "1299.00" keeps its zeros.
    QStringList Numbers;
  } cases[] = {
      {"1.299,00 \xE2\x82\xAC", "de", {"1299.00"}},
      {"$1,299.00", "en", {"1299.00"}},
      {"1 299,00 \xE2\x82\xAC", "fr", {"1299.00"}},
      {"1\xE2\x80\xAF"
       "299,00 \xE2\x82\xAC",
       "fr",
       {"1299.00"}},
      {"CHF 1'299.50", "de-CH", {"1299.50"}},
      // One separator before three digits: the page's language says which it is.
      {"1.299 \xE2\x82\xAC", "de", {"1299"}},
      {"1.299 kg", "en", {"1.299"}},
      {"1,299 kg", "fr", {"1.299"}},
      {"1,299", "", {"1299"}},
      {"0.299", "de", {"0.299"}},
      // Any other form reads the same everywhere.
      {"47,99", "en", {"47.99"}},
      {"12.5 %", "de", {"12.5"}},
      {"1,234,567 and 1.234.567", "en", {"1234567", "1234567"}},
      {"-3.5 % or \xE2\x88\x92"
       "2",
       "en",
       {"-3.5", "-2"}},
      {"Error E01 in v2, 12 or 3,5", "de", {"12", "3.5"}},
      {"Sold out", "en", {}},
  };
  for (const auto& c : cases) {
    QStringList numbers;
    for (const TNumber& number : ReadNumbers(QString::fromUtf8(c.Text), c.Lang)) numbers << number.Text;
    EXPECT_EQ(numbers, c.Numbers) << c.Text;
  }
  // Blanks around a limit are ignored. The results here are dereferenced, so a limit that fails to
  // read must show up as the empty value tested below.
  EXPECT_EQ(ReadLimit("  50 ")->Value, 50);
  EXPECT_EQ(ReadLimit("\xC2\xA3"
                      "1,000")
                ->Value,
            1000);
  // A limit must be exactly one number: a word gives none, and "5 or 6" gives two, which is
  // refused instead of taking the first.
  EXPECT_FALSE(ReadLimit("fifty"));
  EXPECT_FALSE(ReadLimit("5 or 6"));
}

TEST(Conditions, EntriesAndWhyTheyDoNotParse) {
  const TCondition named = ParseCondition("price: .product .price below 50");
  EXPECT_EQ(named.Name, "price");
  EXPECT_EQ(named.Location, ".product .price");
  EXPECT_EQ(named.Kind, TConditionKind::Below);
  EXPECT_EQ(named.Limit, 50);
  // Without a name the whole front part is the place. The capital in "Changes" shows that the
  // keywords ignore case.
  const TCondition xpath = ParseCondition("//span[@id='p'] Changes by at least 10 %");
  EXPECT_TRUE(xpath.Name.isEmpty());
  EXPECT_EQ(xpath.Location, "//span[@id='p']");
  EXPECT_EQ(xpath.Kind, TConditionKind::ChangesBy);
  EXPECT_EQ(xpath.Limit, 10);
  // The limit may be grouped as on a page: "1,000" is one thousand, not one.
  EXPECT_EQ(ParseCondition("a:first-child above 1,000").Limit, 1000);
  EXPECT_EQ(ParseCondition("stock: #stock changes at all").Kind, TConditionKind::Changes);
  // "by 5%" means the same as "by at least 5 %": "at least" and the blank before the sign may both
  // be left out.
  EXPECT_EQ(ParseCondition("#p changes by 5%").Limit, 5);

  // A limit of 0 % is refused since "at least 0" would hold for a number that did not move. Error
  // holds just the start of the message, so its ending can be reworded without touching this
  // table.
  const struct {
    const char* Entry;
    const char* Error;
  } bad[] = {
      {".price", "it must end in"},
      {"", "it must end in"},
      {".price below fifty", "\"fifty\" is no number"},
      {".price below 5 or 6", "\"5 or 6\" is no number"},
      {".price changes by at least 0 %", "\"0\" is no per cent above 0"},
      {"div[ below 5", "the place \"div[\" is no selector"},
  };
  for (const auto& c : bad)
    EXPECT_TRUE(ParseCondition(c.Entry).Error.startsWith(c.Error))
        << c.Entry << ": " << ParseCondition(c.Entry).Error.toStdString();
}

// Below and above are judged on the new number: 1299 falling to 1099 does not count for "above
// 1200", though the old price was above it. A move is measured against the old number and its
// direction is ignored, so 100 to 112 and 100 to 88 are both 12 %. From 0.00 no percentage can be
// formed, so the move counts and the note gives none.
TEST(Conditions, PricesInEnglishGermanAndFrenchWithTheirNotes) {
  const struct {
    const char* Lang;
    const char* Old;
    const char* New;
    const char* Condition;
    bool Changed;
    // The full note. A named condition reads "price 47.99", one without a name "1199.00 at
    // .price"; the numbers are in normal form whatever the page's language.
    const char* Why;
    const char* At = nullptr;  // the number's first digits, of a condition that holds
  } cases[] = {
      {"en", "$52.00", "$47.99", "price: .price below 50", true, "counted: price 47.99 is below 50", "47.99"},
      {"en", "$47.99", "$52.00", "price: .price below 50", false, "unchanged: price 52.00 is not below 50"},
      {"en", "$1,299.00", "$1,099.00", "price: .price above 1200", false,
       "unchanged: price 1099.00 is not above 1200"},
      {"de", "1.299,00 \xE2\x82\xAC", "1.199,00 \xE2\x82\xAC", ".price below 1200", true,
       "counted: 1199.00 at .price is below 1200", "1.199"},
      {"de", "1.299 \xE2\x82\xAC", "1.199 \xE2\x82\xAC", "Preis: .price below 1200", true,
       "counted: Preis 1199 is below 1200", "1.199"},
      {"fr", "1 299,00 \xE2\x82\xAC", "1 399,00 \xE2\x82\xAC", "prix: .price above 1300", true,
       "counted: prix 1399.00 is above 1300", "1 399"},
      {"en", "$100.00", "$112.00", "price: .price changes by at least 10 %", true,
       "counted: price 112.00 moved by 12 % from 100.00", "112"},
      {"de", "100,00 \xE2\x82\xAC", "88,00 \xE2\x82\xAC", "price: .price changes by at least 10 %", true,
       "counted: price 88.00 moved by 12 % from 100.00", "88"},
      {"de", "100,00 \xE2\x82\xAC", "103,50 \xE2\x82\xAC", "price: .price changes by at least 10 %", false,
       "unchanged: price 103.50 moved by 3.5 % from 100.00, less than 10 %"},
      {"fr", "12,50 \xE2\x82\xAC", "12,90 \xE2\x82\xAC", "prix: .price changes", true,
       "counted: prix 12.90 changed from 12.50", "12,90"},
      {"fr", "0,00 \xE2\x82\xAC", "12,90 \xE2\x82\xAC", "prix: .price changes by at least 50 %", true,
       "counted: prix 12.90 moved from 0.00", "12,90"},
      // The number comes from the text form: a date and a counter beside the price are no second number.
      {"en", "From 12 March 2024: $52.00 (1,203 reviews)", "From 12 March 2024: $47.99 (1,207 reviews)",
       "price: .price below 50", true, "counted: price 47.99 is below 50", "47.99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Condition);
    // Kept in a variable because ChangePos is an offset into this whole response, header included.
    const QByteArray changed = Product(c.Lang, QString::fromUtf8(c.New));
    const TTextVerdict verdict = Compare(changed, Product(c.Lang, QString::fromUtf8(c.Old)), {c.Condition});
    EXPECT_EQ(verdict.Changed, c.Changed);
    EXPECT_EQ(verdict.Why.toStdString(), c.Why);
    // A counted change is where the number is in the new copy.
    if (c.Changed) {
      // At is spelled as on the page, "1.199" and not "1199.00", because the position refers to
      // the raw bytes.
      EXPECT_TRUE(changed.mid(verdict.ChangePos).startsWith(c.At))
          << changed.mid(verdict.ChangePos, 12).constData();
    }
  }
}

TEST(Conditions, AChangeCountsWhenAnyRuleHolds) {
  const QByteArray old = Product("en", "$52.00");
  const QByteArray dearer = Product("en", "$53.00");
  const QStringList conditions = {"price: .price below 50", "price: .price changes by at least 10 %"};
  // When no condition holds, the note lists each one's reason in the order of the entries. 52 to
  // 53 is 1/52, shown as 1.9 %.
  EXPECT_EQ(Compare(dearer, old, conditions).Why,
            "unchanged: price 53.00 is not below 50; price 53.00 moved by 1.9 % from 52.00, less than 10 %");
  // One condition that holds is enough, and the note then names that one alone: 8/52 is shown as
  // 15 %, while 60 is still not below 50.
  EXPECT_EQ(Compare(Product("en", "$60.00"), old, conditions).Why,
            "counted: price 60.00 moved by 15 % from 52.00");
  // With the "count only when" texts: either kind may hold.
  EXPECT_EQ(
      Compare(dearer, old, conditions, {"Sold out"}).Why,
      "unchanged: nothing it counts appeared or disappeared; price 53.00 is not below 50; price 53.00 moved "
      "by 1.9 % from 52.00, less than 10 %");
  // Both price conditions fail at 53.00, so the verdict rests on "Sold out" having appeared in the
  // note.
  EXPECT_TRUE(Compare(Product("en", "$53.00", "Sold out"), old, conditions, {"Sold out"}).Changed);
  // An unchanged page stays unchanged, whatever its number.
  EXPECT_FALSE(Compare(Product("en", "$47.00"), Product("en", "$47.00"), conditions).Changed);
}

// A condition needs exactly one number at its place. With none or several it does not guess, and
// the change does not count.
TEST(Conditions, NoNumberManyNumbersOrAnEntryThatDoesNotParse) {
  const QByteArray old = Product("en", "$52.00");
  EXPECT_EQ(Compare(Product("en", "Sold out"), old, {"price: .price below 50"}).Why,
            "unchanged: the condition found no number at .price");
  EXPECT_EQ(Compare(Product("en", "$47.99 was $52.00"), old, {".price below 50"}).Why,
            "unchanged: the condition found 2 numbers at .price, not one");
  QString tenPrices;
  // Gives $40 to $49, all below 50, so the refusal comes from their count and not from their
  // values.
  for (int i = 0; i < 10; ++i) tenPrices += "<span class=each>$" + QString::number(40 + i) + "</span>";
  EXPECT_EQ(Compare(Product("en", tenPrices), old, {".each below 50"}).Why,
            "unchanged: the condition found 10 numbers at .each, not one");
  // "changes" needs a number on both sides. The new copy has one here, so the note says that the
  // earlier copy lacks it.
  EXPECT_EQ(Compare(Product("en", "$47.99"), Product("en", "Sold out"), {".price changes"}).Why,
            "unchanged: the condition found no number at .price in the earlier copy");
  EXPECT_EQ(Compare(Product("en", "$47.99"), old, {".missing below 50"}).Why,
            "unchanged: the condition found no number at .missing");
  // A rules file written by hand may hold what the edit dialog refuses: the change counts.
  const TTextVerdict broken = Compare(Product("en", "$47.99"), old, {".price below fifty"});
  EXPECT_TRUE(broken.Changed);
  EXPECT_EQ(broken.Why, "the rule \".price below fifty\" does not parse; counted as changed");
}

TEST(Conditions, ANumberAtAJsonPath) {
  const auto json = [](const QByteArray& Body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + Body;
  };
  // Price is pasted in as raw JSON, so a caller passes either a bare number or a quoted string.
  // The mug's fixed 8.5 is a second price for "$..price" to find.
  const auto shop = [&json](const char* Price, const char* Updated = "2024-03-11T10:00:00Z") {
    return json(QByteArray("{\"updated\": \"") + Updated +
                "\", \"items\": [{\"name\": \"Kettle\", \"price\": " + Price +
                "}, {\"name\": \"Mug\", \"price\": 8.5}]}");
  };
  EXPECT_EQ(Compare(shop("47.99"), shop("52"), {"price: $.items[0].price below 50"}).Why,
            "counted: price 47.99 is below 50");
  // The time stamp differs too, but the condition looks at its own place alone, and 60 fails it.
  EXPECT_EQ(Compare(shop("60", "2024-03-12T10:00:00Z"), shop("52"), {"price: $.items[0].price below 50"}).Why,
            "unchanged: price 60 is not below 50");
  EXPECT_EQ(Compare(shop("112"), shop("100"), {"price: $.items[0].price changes by at least 10 %"}).Why,
            "counted: price 112 moved by 12 % from 100");
  // A price written as text is read as a page's would be.
  EXPECT_EQ(Compare(shop("\"1.199,00 \xE2\x82\xAC\""), shop("\"1.299,00 \xE2\x82\xAC\""),
                    {"$.items[0].price below 1200"})
                .Why,
            "counted: 1199.00 at $.items[0].price is below 1200");
  EXPECT_EQ(Compare(shop("47.99"), shop("52"), {"$..price below 50"}).Why,
            "unchanged: the condition found 2 numbers at $..price, not one");
  EXPECT_EQ(Compare(shop("47.99"), shop("52"), {"$.items[5].price below 50"}).Why,
            "unchanged: the condition found no number at $.items[5].price");
  // A JSON path on an HTML page selects nothing, which ends like a missing element: unchanged,
  // with a note.
  EXPECT_EQ(Compare(Product("en", "$47.99"), Product("en", "$52.00"), {"$.price below 50"}).Why,
            "unchanged: the condition found no number at $.price");
  EXPECT_TRUE(ParseCondition("$.items[ below 50").Error.startsWith("the place \"$.items[\" is no JSON path"));
}
