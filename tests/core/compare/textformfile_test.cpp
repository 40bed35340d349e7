/*
 * Writes text forms to bytes with TextFormBytes, reads them back with ReadTextFormBytes and checks
 * that nothing is lost on the way. A form travels with a key made by TextFormKey from the copy and
 * the rules that shape the text. Reading gives either the stored form or a string with the reason
 * for refusal, and the tests look at both outcomes.
 */
#include "compare/textformfile.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include "compare/textcompare.h"
#include "server_fixture.h"

namespace {

QByteArray Typed(const QByteArray& Type, const QByteArray& Body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: " + Type + "\r\n\r\n" + Body;
}

// Compares what the file has to preserve, field by field. Response is left out: the test below
// puts the copy back into the form itself.
void ExpectSamePage(const TPageText& Read, const TPageText& Made) {
  EXPECT_EQ(Read.IsText, Made.IsText);
  EXPECT_EQ(Read.Text, Made.Text);
  // Stops at the first wrong origin, since one slip would usually shift the rest and flood the
  // output.
  for (qsizetype i = 0; i < Made.Text.size(); ++i) ASSERT_EQ(Read.OriginAt(i), Made.OriginAt(i)) << i;
  EXPECT_EQ(Read.Lang, Made.Lang);
  EXPECT_EQ(Read.NothingToWatch, Made.NothingToWatch);
  EXPECT_EQ(Read.BadRule, Made.BadRule);
  EXPECT_EQ(Read.Problem, Made.Problem);
  EXPECT_EQ(Read.NoiseNoted, Made.NoiseNoted);
  // Flattens spans to numbers, so that one comparison covers their count, order, bounds and kinds.
  const auto spans = [](const std::vector<TNoiseSpan>& Spans) {
    QList<qsizetype> flat;
    for (const TNoiseSpan& span : Spans) flat << span.Start << span.End << static_cast<qsizetype>(span.Kind);
    return flat;
  };
  EXPECT_EQ(spans(Read.Noise), spans(Made.Noise));
  EXPECT_EQ(spans(Read.LayoutCounters), spans(Made.LayoutCounters));
  // The loop below indexes both lists by the size of one, so unequal sizes must end the check
  // here.
  ASSERT_EQ(Read.Feed.Entries.size(), Made.Feed.Entries.size());
  EXPECT_EQ(Read.Feed.Kind, Made.Feed.Kind);
  for (size_t i = 0; i < Made.Feed.Entries.size(); ++i) {
    EXPECT_EQ(Read.Feed.Entries[i].Id, Made.Feed.Entries[i].Id);
    EXPECT_EQ(Read.Feed.Entries[i].Text, Made.Feed.Entries[i].Text);
    EXPECT_EQ(Read.Feed.Entries[i].Origin, Made.Feed.Entries[i].Origin);
  }
}

}  // namespace

// Whatever a copy's form holds comes back from its file as it was made, and a comparison with the form
// read back gives what one with the form made from the copy gives.
TEST(TextFormFile, AFormComesBackAsItWasMade) {
  QStringEncoder latin1(QStringEncoder::Latin1);
  // The cases include forms with little or no text, such as an image, broken JSON or a bad
  // selector: their flags and problems have to survive as well.
  struct TCase {
    const char* What;
    QByteArray Copy;
    QStringList WatchOnly;
    QStringList JsonPaths;
  } cases[] = {
      {"html",
       HttpResponse("<html lang=\"fr\"><body><nav><a href=\"/n?sid=1\">Inbox (3)</a></nav><p>Mis "
                    "&agrave; jour le 3 mai 2026 &amp; <a href=\"/a b \">lire</a></p>"
                    "<img src=\"/x.png?v=2\"></body></html>"),
       {},
       {}},
      {"latin-1",
       Typed("text/html; charset=iso-8859-1", QByteArray(latin1(u"<p>Gr\u00fc\u00dfe um 10:15</p>"))),
       {},
       {}},
      {"watched", HttpResponse("<div id=a>one</div><div id=b>two 14:00</div>"), {"#b"}, {}},
      {"nothing watched", HttpResponse("<div>one</div>"), {"#none"}, {}},
      {"bad rule", HttpResponse("<div>one</div>"), {"[[["}, {}},
      {"plain", Typed("text/plain", "  two\n\nwords at 09:30 "), {}, {}},
      {"json", Typed("application/json", "{\"b\": \"x y\", \"a\": [1, 2]}"), {}, {"$.b"}},
      {"broken json", Typed("application/json", "{broken"), {}, {}},
      {"feed",
       Typed("application/rss+xml",
             "<rss version=\"2.0\"><channel><item><guid>1</guid><title>One"
             "</title></item><item><guid>2</guid></item></channel></rss>"),
       {},
       {}},
      {"image", Typed("image/gif", QByteArray("GIF89a\0\0", 8)), {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TCompareRules rules;
    rules.WatchOnly = c.WatchOnly;
    rules.JsonPaths = c.JsonPaths;
    // The selectors and paths given here must be those in the rules behind the key, or the key
    // would name another form than the one stored.
    TPageText made = ReadPageText(c.Copy, c.WatchOnly, {}, c.JsonPaths);
    // Noise is noted before writing, so that the file carries it and the comparison of Noise and
    // NoiseNoted has something to check.
    NoteNoise(made);
    const TTextFormKey key = TextFormKey(c.Copy, rules);
    auto read = ReadTextFormBytes(TextFormBytes(key, made));
    auto* form = std::get_if<TStoredTextForm>(&read);
    // The message is built just when the check fails; with a form in the variant, std::get for the
    // string would throw.
    ASSERT_TRUE(form) << std::get<QString>(read).toStdString();
    EXPECT_EQ(form->Key, key);
    ExpectSamePage(form->Page, made);

    form->Page.Response = c.Copy;
    // Replaces every small o, in the headers as well, so the edited copy may even be read as
    // another type. That does no harm: the checks ask whether both comparisons agree, not what
    // they say.
    const QByteArray edited = QByteArray(c.Copy).replace("o", "0");
    TPageText next = ReadPageText(edited, c.WatchOnly, {}, c.JsonPaths);
    NoteNoise(next);
    const TTextVerdict withRead = CompareTexts(next, form->Page, {true, {}, {}});
    const TTextVerdict withMade = CompareTexts(next, made, {true, {}, {}});
    EXPECT_EQ(withRead.Changed, withMade.Changed);
    EXPECT_EQ(withRead.ChangePos, withMade.ChangePos);
    EXPECT_EQ(withRead.Why, withMade.Why);
  }
}

// A key names what the form was made from: another copy, other selectors or another locale is another key.
TEST(TextFormFile, TheKeyTellsTheCopyAndTheRules) {
  const QByteArray copy = HttpResponse("<p>one</p>");
  TCompareRules rules;
  const TTextFormKey key = TextFormKey(copy, rules);
  EXPECT_EQ(key, TextFormKey(QByteArray(copy), rules));
  // One letter differs and the length is the same, so the key must depend on the content and not
  // just on its size.
  EXPECT_NE(key, TextFormKey(HttpResponse("<p>onf</p>"), rules));
  // Goes through the lists by pointer to member. Fresh rules in each round mean that a single list
  // differs from the default at a time.
  for (QStringList TCompareRules::*list :
       {&TCompareRules::WatchOnly, &TCompareRules::Ignore, &TCompareRules::JsonPaths}) {
    TCompareRules other;
    other.*list = QStringList{"p"};
    EXPECT_NE(key, TextFormKey(copy, other));
  }
  // The rules that only judge the forms leave the key alone.
  TCompareRules judging;
  // These are applied when two forms are compared, so a stored form stays usable after they
  // change.
  judging.IgnoreDates = 1;
  judging.IgnoreText = QStringList{"x"};
  EXPECT_EQ(key, TextFormKey(copy, judging));
}

TEST(TextFormFile, ADamagedOrForeignFileIsNoForm) {
  const QByteArray copy = HttpResponse("<p>a <a href=\"/x\">b</a> at 10:15</p>");
  TPageText page = ReadPageText(copy);
  NoteNoise(page);
  const QByteArray good = TextFormBytes(TextFormKey(copy, {}), page);
  // A key for a shorter copy leaves origins past its end: the checksum holds, the offsets do not.
  const QByteArray shorter = TextFormBytes(TextFormKey(copy.left(copy.indexOf("<p>") + 4), {}), page);
  TPageText spansOut = page;
  // This span ends five bytes past the end of the text.
  spansOut.Noise.push_back({page.Text.size() - 1, page.Text.size() + 5, TNoiseKind::DateTime});
  TPageText spansBackwards = page;
  // The second span starts before the first, while spans must come in ascending order. As
  // TextFormBytes writes these forms itself, their checksums hold and the refusal has to come from
  // a look at the contents.
  spansBackwards.LayoutCounters = {{4, 5, TNoiseKind::Counter}, {1, 2, TNoiseKind::Counter}};
  QByteArray otherVersion = good;
  // The version byte follows the four bytes of the file mark, which the "PMTX" case replaces.
  otherVersion[4] = static_cast<char>(otherVersion[4] + 1);
  QByteArray flipped = good;
  // Flips one bit near the end. The length stays right, so the checksum is what has to notice.
  flipped[good.size() - 3] = static_cast<char>(flipped[good.size() - 3] ^ 1);
  const struct {
    QByteArray Bytes;
    const char* Problem;
  } cases[] = {
      {{}, "it is no text form"},
      {good.left(15), "it is no text form"},
      {"PMTX" + good.mid(4), "it is no text form"},
      {otherVersion, "it is of another version"},
      {good.left(good.size() - 1), "it is cut short or too long"},
      {good + 'x', "it is cut short or too long"},
      {flipped, "it is damaged"},
      {shorter, "its contents do not hold together"},
      {TextFormBytes(TextFormKey(copy, {}), spansOut), "its contents do not hold together"},
      {TextFormBytes(TextFormKey(copy, {}), spansBackwards), "its contents do not hold together"},
  };
  for (const auto& c : cases) {
    const auto read = ReadTextFormBytes(c.Bytes);
    // Must hold before the next line, where std::get throws if a form was read after all.
    ASSERT_TRUE(std::holds_alternative<QString>(read)) << c.Problem;
    EXPECT_EQ(std::get<QString>(read), c.Problem);
  }
  // The undamaged bytes are accepted, so the refusals above are due to the changes made to them.
  EXPECT_TRUE(std::holds_alternative<TStoredTextForm>(ReadTextFormBytes(good)));
}
