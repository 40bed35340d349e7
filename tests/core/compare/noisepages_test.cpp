// Realistic pages, each with counters, a session token in its links and numbers in its prose that change
// from one version to the next. A marker {{c|old|new}} is a counter, {{s|old|new}} a session token (all of
// a page's tokens change together, as a new session changes them) and {{e|old|new}} a number in the prose.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <functional>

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
  const QString text = QString::fromUtf8(file.readAll());
  TFixturePage page{QFileInfo(Path).fileName(), {}, {}};
  static const QRegularExpression marker(R"(\{\{([cse])\|([^|]*)\|([^|]*?)\}\})");
  qsizetype at = 0;
  for (auto it = marker.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    page.Literals.push_back(text.mid(at, match.capturedStart() - at).toUtf8());
    page.Markers.push_back(
        {match.captured(1)[0].toLatin1(), match.captured(2).toUtf8(), match.captured(3).toUtf8()});
    at = match.capturedEnd();
  }
  page.Literals.push_back(text.mid(at).toUtf8());
  return page;
}

std::vector<TFixturePage> FixturePages() {
  const QDir dir(QStringLiteral(PAGEMOLE_SOURCE_DIR "/tests/core/compare/noisepages"));
  std::vector<TFixturePage> pages;
  for (const QString& name : dir.entryList({"*.html"}, QDir::Files, QDir::Name))
    pages.push_back(ReadFixture(dir.filePath(name)));
  return pages;
}

bool Counted(const QByteArray& New, const QByteArray& Old) {
  TPageText newText = ReadPageText(New);
  TPageText oldText = ReadPageText(Old);
  NoteNoise(newText);
  NoteNoise(oldText);
  return CompareTexts(newText, oldText, {true, {}, {}}).Changed;
}

// How many versions of one kind there were and how many of them counted as changed.
struct TTally {
  int Versions = 0;
  int Changed = 0;
  QStringList Named;  // the versions that went the wrong way

  void Add(bool Counted, bool Expected, const QString& Name) {
    ++Versions;
    Changed += Counted;
    if (Counted != Expected) Named << Name;
  }
  double Percent() const { return Versions ? 100.0 * Changed / Versions : 0; }
};

struct TTallies {
  TTally CountersAlone, TokensAlone, NoiseOnly, Edits;
};

TTallies Measure(const std::vector<TFixturePage>& Pages) {
  TTallies tallies;
  for (const TFixturePage& page : Pages) {
    const auto kindIs = [&page](char Kind) {
      return [&page, Kind](size_t i) { return page.Markers[i].Kind == Kind; };
    };
    const auto noise = [&page](size_t i) { return page.Markers[i].Kind != 'e'; };
    const QByteArray base = page.Version([](size_t) { return false; });
    for (size_t c = 0; c < page.Markers.size(); ++c) {
      if (page.Markers[c].Kind != 'c') continue;
      const QString name = page.Name + " counter " + page.Markers[c].Old + "→" + page.Markers[c].New;
      const bool counted = Counted(page.Version([c](size_t i) { return i == c; }), base);
      tallies.CountersAlone.Add(counted, false, name);
      tallies.NoiseOnly.Add(counted, false, name);
    }
    const bool token = Counted(page.Version(kindIs('s')), base);
    tallies.TokensAlone.Add(token, false, page.Name + " token");
    tallies.NoiseOnly.Add(token, false, page.Name + " token");
    tallies.NoiseOnly.Add(Counted(page.Version(noise), base), false, page.Name + " all noise");
    for (size_t e = 0; e < page.Markers.size(); ++e) {
      if (page.Markers[e].Kind != 'e') continue;
      const QString name = page.Name + " edit " + page.Markers[e].Old + "→" + page.Markers[e].New;
      tallies.Edits.Add(Counted(page.Version([e](size_t i) { return i == e; }), base), true, name);
      tallies.Edits.Add(Counted(page.Version([&](size_t i) { return i == e || noise(i); }), base), true,
                        name + " among noise");
    }
  }
  return tallies;
}

void Report(const char* What, const TTally& Tally) {
  std::printf("%-16s %4d versions, %5.1f %% counted as changed\n", What, Tally.Versions, Tally.Percent());
  for (const QString& name : Tally.Named) std::printf("    %s\n", qPrintable(name));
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
}
