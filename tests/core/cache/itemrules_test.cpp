/*
 * Checks that comparison rules survive being written as text, once in the encoded form of a single
 * rule set and once in the file that maps item ids to rule sets. Awkward supplies a rule set full
 * of characters that need escaping, and both groups of tests round-trip it. A single field that
 * cannot be read refuses the whole encoded text, and a damaged file is refused whole, with one
 * message.
 */
#include "cache/itemrules.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "testsupport.h"

namespace {

TCompareRules Awkward() {
  TCompareRules rules;
  rules.CompareMode = CompareText;
  rules.IgnoreDates = 1;
  rules.WatchOnly = {"div.post > p[data-x=\"a b\"]", "//article[@id='<main>']"};
  rules.Ignore = {".ads, #cookie"};
  rules.IgnoreText = {"Visitors: \\d+ & more = 100%", "caf\u00e9"};
  rules.CountOnlyWhen = {"Sold out", "/only \\d+ left/"};
  rules.NumberConditions = {"price: .price below 1.299,00 €", "//span[@id='p'] changes by at least 10 %"};
  rules.JsonPaths = {"$['full name'][*].price", "$..\"<b>\""};
  rules.Render = 1;
  rules.WaitFor = "#price > span[data-state=\"ready\"]";
  return rules;
}

}  // namespace

TEST(CompareRules, EncodedFormHoldsNothingABookmarkLineCannotCarry) {
  const QByteArray encoded = EncodeCompareRules(Awkward());
  for (char c : QByteArray(" \"'<>\t\n")) EXPECT_FALSE(encoded.contains(c)) << c;
  EXPECT_EQ(DecodeCompareRules(encoded), Awkward());
  EXPECT_EQ(DecodeCompareRules(EncodeCompareRules({})), TCompareRules());
  // Among these are a value out of range, a field without an equals sign, a raw blank, an escape
  // cut short or not in hex, and an empty choice. An unknown key with a raw blank is refused too,
  // although unknown keys are otherwise kept.
  for (const QByteArray bad : {"m=2", "1=1", "m=1&w", "w=a b", "w=%4", "w=%zz", "x=a b", "r=2", "r="})
    EXPECT_FALSE(DecodeCompareRules(bad)) << bad.constData();
}

TEST(CompareRules, TheRenderChoiceAndItsSelectorAreWrittenOnlyWhenSet) {
  // Rules of an item that does not render read as they did before there was rendering.
  EXPECT_EQ(EncodeCompareRules({}), "m=-1&d=-1");
  TCompareRules off;
  off.Render = 0;
  EXPECT_EQ(EncodeCompareRules(off), "m=-1&d=-1&r=0");
  const std::optional<TCompareRules> read = DecodeCompareRules("m=-1&d=-1&r=1&u=%23out%20p");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Render, 1);
  EXPECT_EQ(read->WaitFor, "#out p");
  EXPECT_TRUE(read->Unknown.isEmpty());
}

TEST(CompareRules, AKeyOfANewerVersionIsKeptAndIgnored) {
  const std::optional<TCompareRules> rules = DecodeCompareRules("m=1&x=a%20b&w=p&y=");
  ASSERT_TRUE(rules);
  EXPECT_EQ(rules->CompareMode, CompareText);
  EXPECT_EQ(rules->WatchOnly, QStringList{"p"});
  // Kept still escaped, so writing the rules again gives back the same bytes.
  EXPECT_EQ(rules->Unknown, (QByteArrayList{"x=a%20b", "y="}));
  EXPECT_FALSE(rules->IsDefault());
  EXPECT_EQ(DecodeCompareRules(EncodeCompareRules(*rules)), rules);
}

TEST(ItemRules, KeptAcrossSessionsAndDroppedWhenDefault) {
  TTestHome home;
  TmyRules rules;
  rules.Set(1000001, Awkward());
  TCompareRules bytes;
  bytes.CompareMode = CompareBytes;
  rules.Set(1000002, bytes);
  // Setting default rules removes the entry. Set itself writes the file: reread finds the rules
  // with no call to save in between.
  rules.Set(1000002, {});
  TmyRules reread;
  reread.Load();
  EXPECT_EQ(reread.Get(1000001), Awkward());
  EXPECT_TRUE(reread.Get(1000002).IsDefault());
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(ItemRules, ACutOrDamagedFileIsReportedAndEveryItemKeepsTheGlobalSettings) {
  const QByteArray good = RulesFileBytes({{1000001, Awkward()}, {1000002, Awkward()}});
  ASSERT_TRUE(std::holds_alternative<TRulesTable>(ParseRulesFile(good)));
  // The lines left are whole here, so only the missing end line, which holds the number of items,
  // gives the cut away.
  const QByteArray damaged[] = {good.left(good.indexOf("\n1000002")),  // cut at a line boundary
                                good.left(good.size() - 20),           // cut inside a line
                                QByteArray(good).replace("1000002 m=", "1000002 %="),  // no field at all
                                QByteArray(good).replace("Pagemole rules 1", "Pagemole rules 9"),
                                QByteArray(good).replace("end 2", "end 3"),
                                {}};
  for (const QByteArray& bytes : damaged) {
    SCOPED_TRACE(bytes.constData());
    TTestHome home;
    WriteFileBytes(RulesFileName(), bytes);
    TmyRules rules;
    rules.Load();
    // Item 1000001 reads as default even where its own line is undamaged: the file is taken whole
    // or not at all.
    EXPECT_TRUE(rules.Get(1000001).IsDefault());
    ASSERT_EQ(home.Dialogs().Shown.size(), 1u);
    EXPECT_TRUE(home.Dialogs().Shown[0].Text.contains("damaged"))
        << home.Dialogs().Shown[0].Text.toStdString();
  }
}
