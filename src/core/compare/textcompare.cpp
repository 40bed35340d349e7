#include "compare/textcompare.h"

#include <QDeadlineTimer>
#include <QSet>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "compare/conditions.h"
#include "compare/feedcompare.h"
#include "compare/noisetext.h"
#include "compare/pattern.h"

namespace {

// One comparison may spend this long in the user's patterns, whatever each match's own limit allows.
constexpr int PatternBudgetMs = 500;

constexpr char RulePlaceholder = '\x02';
constexpr char NoisePlaceholder = '\x03';

struct TSpan {
  qsizetype Start;
  qsizetype End;
  int Rule;  // the ignore-text pattern, or -1 for a date or time, -2 for a counter
};

// A text with the excused spans each replaced by one placeholder byte.
struct TMasked {
  std::string Text;
  std::vector<TSpan> Spans;  // the spans replaced, in order
};

struct TPatterns {
  std::vector<TPattern> IgnoreText;
  QString Bad;  // the first pattern that does not compile
};

TPatterns CompilePatterns(const QStringList& Sources) {
  TPatterns patterns;
  for (const QString& source : Sources) {
    auto compiled = TPattern::Compile(source);
    if (auto* pattern = std::get_if<TPattern>(&compiled))
      patterns.IgnoreText.push_back(*pattern);
    else if (patterns.Bad.isEmpty())
      patterns.Bad = source;
  }
  return patterns;
}

// The link and image words: dates inside a URL are part of where it leads.
bool InTarget(const QByteArray& Text, qsizetype Start, qsizetype End) {
  qsizetype word = Start;
  while (word > 0 && Text[word - 1] != ' ') --word;
  for (qsizetype i = word; i < End; ++i) {
    if (i == word || (i > 0 && Text[i - 1] == ' '))
      if (Text[i] == TargetMark) return true;
  }
  return false;
}

// False when a pattern ran past its limit.
bool Mask(const TPageText& Page, const TTextRules& Rules, const TPatterns& Patterns,
          const QDeadlineTimer& Budget, TMasked& Out) {
  std::vector<TSpan> spans;
  for (size_t i = 0; i < Patterns.IgnoreText.size(); ++i) {
    const auto result =
        Patterns.IgnoreText[i].ForEach(Page.Text, Budget, [&](qsizetype Start, qsizetype End) {
          if (End > Start) spans.push_back({Start, End, static_cast<int>(i)});
          return true;
        });
    if (result == TPattern::TResult::OverLimit) return false;
  }
  if (Rules.IgnoreDates)
    for (const TNoiseSpan& noise :
         Page.NoiseNoted ? Page.Noise : FindNoise(Page.Text, Page.Lang, Page.LayoutCounters))
      if (!InTarget(Page.Text, noise.Start, noise.End))
        spans.push_back({noise.Start, noise.End, noise.Kind == TNoiseKind::DateTime ? -1 : -2});
  // The user's own patterns come first where they overlap a date.
  std::sort(spans.begin(), spans.end(), [](const TSpan& A, const TSpan& B) {
    return A.Start != B.Start ? A.Start < B.Start : (A.Rule >= 0) > (B.Rule >= 0);
  });
  qsizetype at = 0;
  Out.Text.reserve(Page.Text.size());
  for (const TSpan& span : spans) {
    if (span.Start < at) continue;
    Out.Text.append(Page.Text.constData() + at, span.Start - at);
    Out.Text += span.Rule >= 0 ? RulePlaceholder : NoisePlaceholder;
    Out.Spans.push_back(span);
    at = span.End;
  }
  Out.Text.append(Page.Text.constData() + at, Page.Text.size() - at);
  return true;
}

qsizetype FirstDifference(std::string_view New, std::string_view Old) {
  const size_t common = std::min(New.size(), Old.size());
  return std::mismatch(New.begin(), New.begin() + common, Old.begin()).first - New.begin();
}

// The response offset of the word holding byte At of the page text.
qint32 WordOrigin(const TPageText& Page, qsizetype At) {
  if (Page.Origin.empty()) return 0;
  At = std::clamp<qsizetype>(At, 0, Page.Text.size() - 1);
  while (At > 0 && Page.Text[At - 1] != ' ') --At;
  if (Page.Text[At] == ' ' && At + 1 < Page.Text.size()) ++At;
  return static_cast<qint32>(Page.OriginAt(At));
}

// The byte of the page text that byte At of the masked text stands for; a placeholder stands for its
// span's first byte.
qsizetype PageOffset(const TMasked& Masked, qsizetype At) {
  qsizetype shift = 0;  // how many more bytes than placeholders the spans before At took
  for (const TSpan& span : Masked.Spans) {
    const qsizetype placeholder = span.Start - shift;
    if (At < placeholder) break;
    if (At == placeholder) return span.Start;
    shift += span.End - span.Start - 1;
  }
  return At + shift;
}

qint32 MaskedOrigin(const TPageText& Page, const TMasked& Masked, qsizetype At) {
  if (Masked.Text.empty()) return WordOrigin(Page, Page.Text.size());
  return WordOrigin(Page, PageOffset(Masked, std::min<qsizetype>(At, Masked.Text.size() - 1)));
}

QString Counted(int Count, const char* One, const char* Many) {
  return QString::number(Count) + ' ' + (Count == 1 ? One : Many);
}

QString Excused(const TTextVerdict& Verdict) {
  QStringList parts;
  if (Verdict.DatesExcused) parts << Counted(Verdict.DatesExcused, "date or time", "dates and times");
  if (Verdict.CountersExcused) parts << Counted(Verdict.CountersExcused, "counter", "counters");
  if (Verdict.RulesExcused) parts << Counted(Verdict.RulesExcused, "ignore rule", "ignore rules");
  if (parts.isEmpty()) return QStringLiteral("unchanged: only markup changed");
  return "unchanged: " + parts.join(", ");
}

void CountExcused(const TPageText& New, const TMasked& NewMasked, const TPageText& Old,
                  const TMasked& OldMasked, TTextVerdict& Verdict) {
  QSet<int> rules;
  for (size_t i = 0; i < NewMasked.Spans.size() && i < OldMasked.Spans.size(); ++i) {
    const TSpan& n = NewMasked.Spans[i];
    const TSpan& o = OldMasked.Spans[i];
    if (QByteArrayView(New.Text).sliced(n.Start, n.End - n.Start) ==
        QByteArrayView(Old.Text).sliced(o.Start, o.End - o.Start))
      continue;
    if (n.Rule >= 0)
      rules.insert(n.Rule);
    else
      ++(n.Rule == -1 ? Verdict.DatesExcused : Verdict.CountersExcused);
  }
  Verdict.RulesExcused = static_cast<int>(rules.size());
}

// Where a "Count only when" entry first appears in a text; -1 when it does not, none when it ran past
// its limit or does not compile.
std::optional<qsizetype> Find(const QString& Entry, const QByteArray& Text, const QDeadlineTimer& Budget) {
  if (Entry.size() < 2 || !Entry.startsWith('/') || !Entry.endsWith('/')) return Text.indexOf(Entry.toUtf8());
  auto compiled = TPattern::Compile(Entry.mid(1, Entry.size() - 2));
  const auto* pattern = std::get_if<TPattern>(&compiled);
  if (!pattern) return std::nullopt;
  qsizetype first = -1;
  const auto result = pattern->ForEach(Text, Budget, [&first](qsizetype Start, qsizetype) {
    first = Start;
    return false;
  });
  if (result == TPattern::TResult::OverLimit) return std::nullopt;
  return first;
}

TTextVerdict Counts(qint32 ChangePos, const QString& Why) {
  return {true, ChangePos, 0, 0, 0, Why};
}

// A feed is compared by its entries; none of the text rules applies to them.
TTextVerdict CompareEntries(const TPageText& New, const TPageText& Old) {
  if (!Old.Feed.IsFeed())
    return Counts(static_cast<qint32>(New.Feed.Start), "changed: the response is a feed now");
  if (!New.Feed.IsFeed()) return Counts(WordOrigin(New, 0), "changed: the response is no feed any more");
  const TFeedChanges changes = CompareFeeds(New.Feed, Old.Feed);
  return {changes.Count() > 0, static_cast<qint32>(changes.ChangePos), 0, 0, 0, FeedNote(changes, New.Feed)};
}

}  // namespace

bool ComparesText(const TCompareRules& Rules) {
  return (Rules.CompareMode == AsGlobalSetting ? Settings.CompareMode : Rules.CompareMode) == CompareText;
}

void NoteNoise(TPageText& Page) {
  if (Page.NoiseNoted) return;
  Page.Noise = FindNoise(Page.Text, Page.Lang, Page.LayoutCounters);
  Page.NoiseNoted = true;
}

TTextVerdict CompareTexts(const TPageText& New, const TPageText& Old, const TTextRules& Rules) {
  if (New.Feed.IsFeed() || Old.Feed.IsFeed()) return CompareEntries(New, Old);
  if (!New.BadRule.isEmpty())
    return Counts(0, "the rule \"" + New.BadRule + "\" does not parse; counted as changed");
  if (New.NothingToWatch) return {false, 0, 0, 0, 0, QStringLiteral("nothing to watch")};
  const QDeadlineTimer budget(PatternBudgetMs);
  const TPatterns patterns = CompilePatterns(Rules.IgnoreText);
  const qsizetype rawDifference = FirstDifference(std::string_view(New.Text.constData(), New.Text.size()),
                                                  std::string_view(Old.Text.constData(), Old.Text.size()));
  if (!patterns.Bad.isEmpty())
    return Counts(WordOrigin(New, rawDifference),
                  "the ignore rule \"" + patterns.Bad + "\" does not parse; counted as changed");
  TMasked newMasked, oldMasked;
  if (!Mask(New, Rules, patterns, budget, newMasked) || !Mask(Old, Rules, patterns, budget, oldMasked))
    return Counts(WordOrigin(New, rawDifference), "an ignore rule ran past its limit; counted as changed");

  TTextVerdict verdict;
  if (newMasked.Text == oldMasked.Text) {
    CountExcused(New, newMasked, Old, oldMasked, verdict);
    verdict.Why = Excused(verdict);
    return verdict;
  }
  const qint32 difference = MaskedOrigin(New, newMasked, FirstDifference(newMasked.Text, oldMasked.Text));
  if (Rules.CountOnlyWhen.isEmpty() && Rules.NumberConditions.isEmpty())
    return Counts(difference, "changed at byte " + QString::number(difference));
  // The change counts when any one of the rules holds; otherwise the note says why each did not.
  QStringList unheld;
  for (const QString& entry : Rules.CountOnlyWhen) {
    const std::optional<qsizetype> inNew = Find(entry, New.Text, budget);
    const std::optional<qsizetype> inOld = Find(entry, Old.Text, budget);
    if (!inNew || !inOld)
      return Counts(difference, "the rule \"" + entry + "\" ran past its limit; counted as changed");
    if ((*inNew >= 0) == (*inOld >= 0)) continue;
    if (*inNew >= 0) return Counts(WordOrigin(New, *inNew), "\"" + entry + "\" appeared");
    return Counts(difference, "\"" + entry + "\" disappeared");
  }
  if (!Rules.CountOnlyWhen.isEmpty()) unheld << QStringLiteral("nothing it counts appeared or disappeared");
  for (const QString& entry : Rules.NumberConditions) {
    const TConditionCheck check = CheckCondition(entry, New, Old);
    if (check.Broken) return Counts(difference, check.Note + "; counted as changed");
    if (check.Holds) return Counts(check.ChangePos, "counted: " + check.Note);
    unheld << check.Note;
  }
  return {false, 0, 0, 0, 0, "unchanged: " + unheld.join("; ")};
}
