// Realistic pages, each with counters, a session token in its links and numbers in its prose that change
// from one version to the next. A marker {{c|old|new}} is a counter, {{s|old|new}} a session token (all of
// a page's tokens change together, as a new session changes them) and {{e|old|new}} a number in the prose.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <functional>

#include "compare/rulescompare.h"
#include "compare/textcompare.h"
#include "server_fixture.h"

namespace {

struct TMarker {
  char Kind;
  QByteArray Old;
  QByteArray New;
};

struct TFixturePage {
  QString Name;
  std::vector<QByteArray> Literals;  // one more than Markers: the text around them
  std::vector<TMarker> Markers;

  QByteArray Version(const std::function<bool(size_t)>& Changed) const {
    QByteArray body = Literals[0];
    for (size_t i = 0; i < Markers.size(); ++i) {
      body += Changed(i) ? Markers[i].New : Markers[i].Old;
      body += Literals[i + 1];
    }
    return HttpResponse(body);
  }
};

TFixturePage ReadFixture(const QString& Path) {
  QFile file(Path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Path.toStdString();
  // Bytes as they stand, in whichever character set the page is written.
  const QString text = QString::fromLatin1(file.readAll());
  TFixturePage page{QFileInfo(Path).fileName(), {}, {}};
  static const QRegularExpression marker(R"(\{\{([cse])\|([^|]*)\|([^|]*?)\}\})");
  qsizetype at = 0;
  for (auto it = marker.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    page.Literals.push_back(text.mid(at, match.capturedStart() - at).toLatin1());
    page.Markers.push_back(
        {match.captured(1)[0].toLatin1(), match.captured(2).toLatin1(), match.captured(3).toLatin1()});
    at = match.capturedEnd();
  }
  page.Literals.push_back(text.mid(at).toLatin1());
  return page;
}

std::vector<TFixturePage> FixturePages() {
  const QDir dir(QStringLiteral(PAGEMOLE_SOURCE_DIR "/tests/core/compare/noisepages"));
  std::vector<TFixturePage> pages;
  for (const QString& name : dir.entryList({"*.html"}, QDir::Files, QDir::Name))
    pages.push_back(ReadFixture(dir.filePath(name)));
  return pages;
}

TTextVerdict Compare(const QByteArray& New, const QByteArray& Old) {
  TPageText newText = ReadPageText(New);
  TPageText oldText = ReadPageText(Old);
  NoteNoise(newText);
  NoteNoise(oldText);
  return CompareTexts(newText, oldText, {true, {}, {}});
}

// How many versions of one kind there were and how many of them counted as changed.
struct TTally {
  int Versions = 0;
  int Changed = 0;
  QStringList Wrong;     // the versions that went the wrong way
  int WrongAsDates = 0;  // of those, the ones the dates rule excused

  double Percent() const { return Versions ? 100.0 * Changed / Versions : 0; }
};

struct TTallies {
  TTally CountersAlone, TokensAlone, NoiseOnly, Edits;

  // The version of Page with the markers Changed picks changed, against the page with none changed.
  void Add(const TFixturePage& Page, const std::function<bool(size_t)>& Changed, bool IsEdit,
           const QString& Name, std::initializer_list<TTally*> Tallies) {
    const QByteArray base = Page.Version([](size_t) { return false; });
    const QByteArray version = Page.Version(Changed);
    if (version == base) return;
    const TTextVerdict verdict = Compare(version, base);
    for (TTally* tally : Tallies) {
      ++tally->Versions;
      tally->Changed += verdict.Changed;
      if (verdict.Changed == IsEdit) continue;
      tally->Wrong << Page.Name + " " + Name;
      tally->WrongAsDates += verdict.DatesExcused > 0;
    }
  }
};

TTallies Measure(const std::vector<TFixturePage>& Pages) {
  TTallies tallies;
  for (const TFixturePage& page : Pages) {
    const auto kind = [&page](size_t i) { return page.Markers[i].Kind; };
    const auto change = [&page](size_t i) { return page.Markers[i].Old + "→" + page.Markers[i].New; };
    for (size_t c = 0; c < page.Markers.size(); ++c)
      if (kind(c) == 'c')
        tallies.Add(page, [c](size_t i) { return i == c; }, false, "counter " + change(c),
                    {&tallies.CountersAlone, &tallies.NoiseOnly});
    tallies.Add(page, [&](size_t i) { return kind(i) == 's'; }, false, "token",
                {&tallies.TokensAlone, &tallies.NoiseOnly});
    tallies.Add(page, [&](size_t i) { return kind(i) != 'e'; }, false, "all noise", {&tallies.NoiseOnly});
    for (size_t e = 0; e < page.Markers.size(); ++e) {
      if (kind(e) != 'e') continue;
      tallies.Add(page, [e](size_t i) { return i == e; }, true, "edit " + change(e), {&tallies.Edits});
      tallies.Add(page, [&, e](size_t i) { return i == e || kind(i) != 'e'; }, true,
                  "edit " + change(e) + " among noise", {&tallies.Edits});
    }
  }
  return tallies;
}

// Everything a comparison of the page's two versions gives, under the rules that shape the text form:
// the verdict, its place and its account, and digests of both texts with the origin of every byte and
// the noise found in them.
QByteArray FormDigest(const TFixturePage& Page, const TCompareRules& Rules) {
  const QByteArray old = Page.Version([](size_t) { return false; });
  const QByteArray edited = Page.Version([](size_t) { return true; });
  const QByteArray noise = Page.Version([&Page](size_t i) { return Page.Markers[i].Kind != 'e'; });
  QByteArray line = Page.Name.toUtf8();
  for (const QByteArray& version : {edited, noise}) {
    const TRulesComparison comparison = CompareByRules(version, old, Rules, false);
    line += ' ' + QByteArray::number(comparison.Change.Changed) + ' ' +
            QByteArray::number(comparison.Change.ChangePos) + " (" + comparison.Note.toUtf8() + ')';
  }
  for (const QByteArray& version : {old, edited, noise}) {
    TPageText text = ReadPageText(version, Rules.WatchOnly, Rules.Ignore);
    NoteNoise(text);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(text.Text);
    for (qsizetype i = 0; i < text.Text.size(); ++i) hash.addData(QByteArray::number(text.OriginAt(i)) + ',');
    for (const TNoiseSpan& span : text.Noise)
      hash.addData(QByteArray::number(span.Start) + '-' + QByteArray::number(span.End) + ',');
    line += ' ' + hash.result().toHex().left(16);
  }
  return line + '\n';
}

void Report(const char* What, const TTally& Tally) {
  std::printf("%-16s %4d versions, %5.1f %% counted as changed\n", What, Tally.Versions, Tally.Percent());
  for (const QString& name : Tally.Wrong) std::printf("    %s\n", qPrintable(name));
}

}  // namespace

TEST(NoisePages, CountersAndTokensExcusedEditsCounted) {
  const std::vector<TFixturePage> pages = FixturePages();
  ASSERT_GE(pages.size(), 50u);
  for (const TFixturePage& page : pages) {
    SCOPED_TRACE(page.Name.toStdString());
    const auto has = [&page](char Kind) {
      return std::any_of(page.Markers.begin(), page.Markers.end(),
                         [Kind](const TMarker& M) { return M.Kind == Kind; });
    };
    EXPECT_TRUE(has('c') && has('s') && has('e'));
  }
  const TTallies tallies = Measure(pages);
  Report("counters alone", tallies.CountersAlone);
  Report("tokens alone", tallies.TokensAlone);
  Report("noise only", tallies.NoiseOnly);
  Report("edits", tallies.Edits);
  EXPECT_LE(tallies.CountersAlone.Percent(), 10);
  EXPECT_EQ(tallies.TokensAlone.Changed, 0);
  EXPECT_LE(tallies.NoiseOnly.Percent(), 2);
  // A number in the prose counts, unless it is part of a date ("replaced 4 years ago"), which the dates
  // rule excuses as it always has.
  EXPECT_EQ(tallies.Edits.WrongAsDates, tallies.Edits.Wrong.size());
  EXPECT_GE(tallies.Edits.Percent(), 98.5);
}

// The text forms, verdicts and places of change on the fixtures are what they were when the text form
// was last rebuilt on purpose (textforms.txt). PAGEMOLE_WRITE_TEXTFORMS=<file> writes them anew.
TEST(NoisePages, TextFormsAndVerdictsAsRecorded) {
  TCompareRules dates;
  dates.CompareMode = CompareText;
  dates.IgnoreDates = 1;
  TCompareRules selected = dates;
  selected.Ignore = QStringList{"header", "footer", "//nav"};
  QByteArray digests;
  for (const TFixturePage& page : FixturePages())
    for (const TCompareRules& rules : {dates, selected}) digests += FormDigest(page, rules);
  const QByteArray path = qgetenv("PAGEMOLE_WRITE_TEXTFORMS");
  if (!path.isEmpty()) {
    QFile out(QString::fromLocal8Bit(path));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(digests);
    return;
  }
  QFile recorded(QStringLiteral(PAGEMOLE_SOURCE_DIR "/tests/core/compare/textforms.txt"));
  ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
  const QList<QByteArray> expected = recorded.readAll().split('\n');
  const QList<QByteArray> now = digests.split('\n');
  ASSERT_EQ(now.size(), expected.size());
  for (qsizetype i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], expected[i]);
}
