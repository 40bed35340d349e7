/*
 * Checks which values a JSON path selects and the text they turn into, the messages for paths that
 * do not parse, and the limits on depth and size. The paths go in as the fourth argument of
 * ReadPageText, which replaces the document's text by the selected values in canonical form,
 * separated by blanks. CompareTexts then sees only that text, so changes elsewhere in the document
 * do not count. A path that does not parse is passed on in BadRule and makes the comparison count
 * as changed.
 */
#include "compare/jsonpath.h"

#include <gtest/gtest.h>

#include "compare/textcompare.h"

namespace {

// With an empty body it yields just the header, whose length one test uses as the offset where the
// body starts.
QByteArray Json(const QByteArray& Body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + Body;
}

// A raw literal, so the escapes in "name" reach the JSON parser undecoded. The members are
// deliberately out of name order, since the canonical form sorts them.
const QByteArray Store = R"({"store": {"book": [{"title": "A", "price": 8.95},
                                                {"title": "B", "price": 12.99, "tags": ["x", "y"]}],
                                       "bicycle": {"price": 19.95, "color": "red"}},
                             "count": 2, "note": null, "ok": true, "name": "caf\u00e9 \"q\""})";

}  // namespace

TEST(JsonPath, SelectsValuesInCanonicalForm) {
  // A negative index counts from the end. A null is a value and gives "null", whereas a missing
  // member, an index past the end, or a step into a value of the wrong type selects nothing.
  const struct {
    QByteArray Document;
    QString Path;
    QByteArray Text;  // empty: nothing to watch
  } cases[] = {
      {Store, "$.store.bicycle.color", "\"red\""},
      {Store, "$.store.book[0].title", "\"A\""},
      {Store, "$.store.book[-1].title", "\"B\""},
      {Store, "$.store.book[*].price", "8.95 12.99"},
      {Store, "$..price", "19.95 8.95 12.99"},  // members in name order, as the canonical form has them
      {Store, "$['store'][\"bicycle\"]", R"({"color":"red","price":19.95})"},
      {Store, "$.store.book[1].tags", R"(["x","y"])"},
      {Store, "$.store.book[1].tags.*", R"("x" "y")"},
      {Store, "$..tags[0]", "\"x\""},
      {Store, "$..book..title", R"("A" "B")"},
      {Store, "$.count", "2"},
      {Store, "$.note", "null"},
      {Store, "$.ok", "true"},
      {Store, "$.name", R"("café \"q\"")"},
      {R"([{"a": {"b": 1}}, {"a": {"b": 2}}, {"c": 3}])", "$[*].a.b", "1 2"},
      {R"({"b": 1, "a": [1, 2]})", "$", R"({"a":[1,2],"b":1})"},
      {R"({"a b": {"c.d": 5}})", "$['a b']['c.d']", "5"},
      {Store, "$.missing", ""},
      {Store, "$.store.book[5]", ""},
      {Store, "$.count.deeper", ""},
      {Store, "$.store.bicycle[0]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path.toStdString());
    const TPageText text = ReadPageText(Json(c.Document), {}, {}, {c.Path});
    ASSERT_TRUE(text.IsText);
    EXPECT_EQ(QString::fromUtf8(text.Text), QString::fromUtf8(c.Text));
    // Empty text can stand for "nothing selected" because strings keep their quotes: a selected
    // empty string would still give two characters.
    EXPECT_EQ(text.NothingToWatch, c.Text.isEmpty());
  }
  // Several paths: what each selects, in turn; one that selects nothing still leaves the others.
  EXPECT_EQ(ReadPageText(Json(Store), {}, {}, {"$.count", "$.nothing", "$.ok"}).Text, "2 true");
}

TEST(JsonPath, APathThatDoesNotParseSaysWhere) {
  const struct {
    // Characters are counted from 1, and the position may lie just past the end: "$.a[1" has five,
    // and its "]" is missing at character 6.
    QString Path, Error;
  } cases[] = {
      {"store.book", "a path begins with \"$\""},
      {"$.", "a name or \"*\" must follow the \".\" before character 3"},
      {"$..", "a name or \"*\" must follow the \".\" before character 4"},
      {"$a", "character 2 (\"a\") is no part of a path"},
      {"$.a[", "\"[\" before character 5 must hold a number, \"*\" or a quoted name"},
      {"$.a[x]", "\"[\" before character 5 must hold a number, \"*\" or a quoted name"},
      {"$.a[1", "\"]\" is missing at character 6"},
      {"$.a['b]", "the name quoted at character 8 has no closing quote"},
      {"$.a[?(@.b)]", "\"[\" before character 5 must hold a number, \"*\" or a quoted name"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompileJsonPath(c.Path).Error, c.Error) << c.Path.toStdString();
    // No half-read path is left over, even when steps before the mistake were fine.
    EXPECT_TRUE(CompileJsonPath(c.Path).Steps.empty());
  }
  for (const QString good : {"$", " $.a ", "$.a-b_c$", "$[0][1]", "$..*", "$..[0]", "$['it\\'s']"})
    EXPECT_EQ(CompileJsonPath(good).Error, "") << good.toStdString();

  // Kept in the rules without the edit dialog's check, it counts as a change and says why.
  const TPageText text = ReadPageText(Json(Store), {}, {}, {"$.count", "$.a["});
  // The good path before it does not hide the bad one. Below, the text is compared with itself and
  // still counts as changed.
  EXPECT_EQ(text.BadRule, "$.a[");
  EXPECT_EQ(CompareTexts(text, text, {}).Why, "the rule \"$.a[\" does not parse; counted as changed");
}

TEST(JsonPath, OnlyTheWatchedValueCounts) {
  const QStringList paths = {"$.items[*].price"};
  const auto compare = [&](const QByteArray& New, const QByteArray& Old) {
    return CompareTexts(ReadPageText(Json(New), {}, {}, paths), ReadPageText(Json(Old), {}, {}, paths), {});
  };
  const QByteArray old = R"({"served": "08:00", "items": [{"id": 1, "price": 5}, {"id": 2, "price": 7}]})";
  // The new copy has another time and swapped members, but both sides select "5 7".
  EXPECT_FALSE(compare(R"({"items": [{"price": 5, "id": 1}, {"id": 2, "price": 7}], "served": "09:15"})", old)
                   .Changed);
  const TTextVerdict verdict =
      compare(R"({"served": "08:00", "items": [{"id": 1, "price": 5}, {"id": 2, "price": 8}]})", old);
  EXPECT_TRUE(verdict.Changed);
  // The position reported is the start of the body, not the price that changed.
  EXPECT_EQ(verdict.ChangePos, Json("").size());
  // The old copy selected "5 7" and the new one selects nothing, which is not counted as a change.
  const TTextVerdict nothing = CompareTexts(ReadPageText(Json(R"({"other": 1})"), {}, {}, paths),
                                            ReadPageText(Json(old), {}, {}, paths), {});
  EXPECT_FALSE(nothing.Changed);
  EXPECT_EQ(nothing.Why, "nothing to watch");
}

TEST(JsonPath, HostileDocumentsAreRefusedWithAReason) {
  // Arrays inside one another, Depth of them, the smallest document of that depth.
  const auto nested = [](int Depth) { return QByteArray(Depth, '[') + QByteArray(Depth, ']'); };
  // 1024 levels are the most that is read; the loop below starts one above that.
  EXPECT_TRUE(ReadPageText(Json(nested(1024))).IsText);
  for (const int depth : {1025, 10000}) {
    const TPageText deep = ReadPageText(Json(nested(depth)), {}, {}, {"$..*"});
    EXPECT_FALSE(deep.IsText) << depth;
    EXPECT_EQ(deep.Problem, "The JSON is nested too deeply to read.") << depth;
  }
  EXPECT_EQ(ReadPageText(Json("{broken")).Problem.toStdString(),
            "The JSON does not parse (unterminated object at byte 2).");
  EXPECT_EQ(
      ReadPageText("HTTP/1.0 200 OK\r\nContent-Type: application/feed+json\r\n\r\n" + nested(5000)).Problem,
      "The JSON is nested too deeply to read.");

  // Each value "$..a" selects holds all the ones below it: the text would grow with the square of the depth.
  QByteArray chain;
  // A thousand levels stay within the depth limit, so the refusal comes from the selection. Each
  // level adds 6 characters to all the values around it: 6 KB of document would give 6 x 499,500,
  // about 3 million characters.
  for (int i = 0; i < 1000; ++i) chain += "{\"a\":";
  chain += "0" + QByteArray(1000, '}');
  const TPageText selected = ReadPageText(Json(chain), {}, {}, {"$..a"});
  EXPECT_FALSE(selected.IsText);
  EXPECT_EQ(selected.Problem, "The JSON path \"$..a\" selects too much to compare.");
  // A refusal leaves no partial text that could be compared by mistake.
  EXPECT_TRUE(selected.Text.isEmpty());
  // A path through a wide array is bounded by the values it may select, not only by their text.
  QByteArray wide = "[" + QByteArray("0,").repeated(1'000'001) + "0]";
  EXPECT_EQ(ReadPageText(Json(wide), {}, {}, {"$[*]"}).Problem,
            "The JSON path \"$[*]\" selects too much to compare.");
  // The same document is fine when the path picks one value: the bound is on what is selected, not
  // on the size of the array.
  EXPECT_EQ(ReadPageText(Json(wide), {}, {}, {"$[3]"}).Text, "0");
}
