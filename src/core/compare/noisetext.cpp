#include "compare/noisetext.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>

#include "compare/countwords.h"
#include "compare/pagetext.h"
#include "compare/pattern.h"

namespace {

using TWord = QList<uint>;  // code points, so that no branch splits a character

qsizetype LongestIn(const QList<TWord>& Words, qsizetype Begin, qsizetype End) {
  qsizetype longest = 0;
  for (qsizetype i = Begin; i < End; ++i) longest = std::max(longest, Words[i].size());
  return longest;
}

// The words from Begin to End, sorted and sharing their first Depth characters, as a pattern for what
// follows those characters.
QString Branches(const QList<TWord>& Words, qsizetype Begin, qsizetype End, qsizetype Depth) {
  bool endsHere = false;
  struct TBranch {
    qsizetype Longest;
    QString Pattern;
  };
  std::vector<TBranch> branches;
  for (qsizetype i = Begin; i < End;) {
    if (Words[i].size() == Depth) {
      endsHere = true;
      ++i;
      continue;
    }
    const uint c = Words[i][Depth];
    qsizetype next = i + 1;
    while (next < End && Words[next].size() > Depth && Words[next][Depth] == c) ++next;
    const QString first = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
    branches.push_back(
        {LongestIn(Words, i, next), QRegularExpression::escape(first) + Branches(Words, i, next, Depth + 1)});
    i = next;
  }
  // Longest first, so "December" is taken whole rather than as "Dec".
  std::stable_sort(branches.begin(), branches.end(),
                   [](const TBranch& A, const TBranch& B) { return A.Longest > B.Longest; });
  if (branches.empty()) return {};
  if (branches.size() == 1 && !endsHere) return branches.front().Pattern;
  QStringList patterns;
  for (const TBranch& branch : branches) patterns << branch.Pattern;
  return "(?:" + patterns.join('|') + (endsHere ? "|)" : ")");
}

// The names as one alternation with their shared beginnings taken out ("dec(?:ember|)"): where no name
// fits, the match gives up after a test for each first letter rather than for each name.
QString Alternatives(const QSet<QString>& Names) {
  QList<TWord> words;
  for (const QString& name : Names) words << name.toUcs4();
  std::sort(words.begin(), words.end());
  return "(?:" + Branches(words, 0, words.size(), 0) + ")";
}

void AddNames(const QLocale& Locale, QSet<QString>& Months, QSet<QString>& Days) {
  for (int i = 1; i <= 12; ++i)
    for (QLocale::FormatType format : {QLocale::LongFormat, QLocale::ShortFormat}) {
      for (QString name : {Locale.monthName(i, format), Locale.standaloneMonthName(i, format)}) {
        name.remove('.');
        if (name.size() > 1) Months << name.toLower();
      }
    }
  for (int i = 1; i <= 7; ++i)
    for (QLocale::FormatType format : {QLocale::LongFormat, QLocale::ShortFormat}) {
      QString name = Locale.dayName(i, format);
      name.remove('.');
      if (name.size() > 1) Days << name.toLower();
    }
}

// The search tries the patterns only where a word starts (so they need no edge before them), and
// there only when the word starts with a digit or like one of these words.
const QString After = "(?![\\p{L}\\p{N}])";
const QStringList RelativeWords = {"just", "moment", "moments", "yesterday", "today", "an", "a", "one"};
struct TNames {
  QSet<QString> Months;
  QSet<QString> Days;
  QSet<QString> Counted;  // the words a count stands beside
};

TNames NamesFor(const QString& Lang) {
  TNames names;
  for (const QString& lang : {QStringLiteral("en"), QLocale::system().name(), Lang}) {
    if (lang.isEmpty()) continue;
    AddNames(QLocale(QString(lang).replace('_', '-')), names.Months, names.Days);
    for (const QString& word : CountWords(lang)) names.Counted << word;
  }
  return names;
}

QString DatePattern(const TNames& Names) {
  const QSet<QString>& months = Names.Months;
  const QSet<QString>& days = Names.Days;
  const QString m = Alternatives(months) + "\\.?";
  const QString d = Alternatives(days) + "\\.?,?";
  const QString ordinal = "\\d{1,2}(?:st|nd|rd|th|\\.)?";
  const QString year = "\\d{4}";
  const QString time =
      "\\d{1,2}:\\d{2}(?::\\d{2})?(?:\\.\\d+)?(?:\\s?[ap]\\.?m\\.?)?(?:\\s?(?:utc|gmt|[ecmp][sd]t))?";
  const QStringList forms = {
      // ISO date-times and dates: 2026-12-21T10:14:03+01:00, 2026-12-21
      "\\d{4}-\\d{2}-\\d{2}(?:[t ]\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?(?:z|[+-]\\d{2}:?\\d{2})?)?",
      // 12/21/2026, 21/12/2026, 21.12.2026, 21-12-2026
      "\\d{1,2}([/.-])\\d{1,2}\\1(?:\\d{4}|\\d{2})",
      // Mon, Dec 21, 2026 / December 21st
      "(?:" + d + "\\s*)?" + m + "\\s+" + ordinal + "(?:,?\\s+" + year + ")?",
      // 21 December 2026 / 21st of December / 21. Dezember
      "(?:" + d + "\\s*)?" + ordinal + "\\s+(?:of\\s+)?" + m + "(?:,?\\s+" + year + ")?",
      // December 2026
      m + "\\s+" + year, time,
      // 5 minutes ago, 2h, an hour ago, just now, yesterday
      "\\d{1,4}\\s*(?:seconds?|secs?|minutes?|mins?|hours?|hrs?|days?|weeks?|wks?|months?|years?|yrs?|["
      "smhdwy])\\s+ago",
      "\\d{1,3}(?:s|h|hr|hrs|min|mins|d|w|wk|mo)",
      "(?:an?|one)\\s+(?:second|minute|hour|day|week|month|year)\\s+ago",
      "just\\s+now|moments?\\s+ago|yesterday|today"};
  return "(?:" + forms.join('|') + ")" + After;
}

QString CounterPattern(const TNames& Names) {
  const QString things = Alternatives(Names.Counted);
  // Thousands grouped by a comma, a point or a blank ("1 204 311 vues"), or shortened ("1.2K", "10 mil+").
  const QString count =
      "(?:\\d{1,3}(?:[ "
      ",.'’]\\d{3})+(?!\\d)|\\d+(?:[.,]\\d+)?)(?:\\s?(?:k|m|b|mil|mio|mln|tsd)(?![\\p{L}\\p{N}]))?\\+?";
  // "Besucher Nr. 388211", "Visitors: 104233", "Comments (12)"
  const QString after = "\\s*(?:\\(\\s*" + count + "\\s*\\)|:?\\s*(?:(?:no|nr|n°|#)\\.?\\s*)?" + count + ")";
  // In "lost 3-6 Visitors: 104233" the word labels the count after it, not the score before it.
  const QString labels = "(?!\\s*(?::|\\(|(?:no|nr|n°|#)\\.?)\\s*\\d)";
  return "(?:" + count + "\\s+" + things + labels + "|" + things + after + ")" + After;
}

TPattern Anchored(const QString& Source) {
  return std::get<TPattern>(TPattern::Compile(Source, true, true));
}

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

bool IsWordByte(char C) {
  const unsigned char c = static_cast<unsigned char>(C);
  return c >= 0x80 || IsDigit(C) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The first three bytes of a word, blanks after a shorter one; case folded for ASCII.
quint32 Prefix(const char* Word, qsizetype Length) {
  quint32 prefix = 0;
  for (qsizetype i = 0; i < 3; ++i) {
    const bool inWord = i < Length && IsWordByte(Word[i]);
    unsigned char c = ' ';
    if (inWord) {
      c = static_cast<unsigned char>(Word[i]);
      if (c < 0x80 && !IsDigit(Word[i])) c |= 0x20;
    }
    prefix = prefix << 8 | c;
    if (!inWord) Length = i;
  }
  return prefix;
}

// The patterns of one language and the first two bytes of every word they can start with.
struct TNoiseSearch {
  TPattern Dates;
  TPattern Counters;
  std::vector<bool> Starts = std::vector<bool>(1 << 24);

  explicit TNoiseSearch(const TNames& Names)
      : Dates(Anchored(DatePattern(Names))), Counters(Anchored(CounterPattern(Names))) {
    QStringList words = RelativeWords;
    for (const QString& name : Names.Months + Names.Days + Names.Counted)
      words << name << name.left(1).toUpper() + name.mid(1);
    for (const QString& word : words) {
      const QByteArray bytes = word.toUtf8();
      Starts[Prefix(bytes.constData(), bytes.size())] = true;
    }
  }

  bool MayStart(const QByteArray& Text, qsizetype At) const {
    const char c = Text[At];
    if (IsDigit(c)) return true;
    if (!IsWordByte(c) || (static_cast<unsigned char>(c) & 0xC0) == 0x80) return false;
    return Starts[Prefix(Text.constData() + At, Text.size() - At)];
  }
};

}  // namespace

std::vector<TNoiseSpan> FindNoise(const QByteArray& Utf8, const QString& Lang,
                                  const std::vector<TNoiseSpan>& Counters) {
  static QHash<QString, std::shared_ptr<const TNoiseSearch>> searches;
  // Each search holds megabytes, and a page names whatever language it likes: a run over pages of many
  // languages (or stored forms that claim them) must not keep them all.
  constexpr qsizetype KeptSearches = 8;
  const QString lang = Lang.trimmed().toLower();
  auto found = searches.find(lang);
  if (found == searches.end()) {
    if (searches.size() >= KeptSearches) searches.clear();
    found = searches.insert(lang, std::make_shared<const TNoiseSearch>(NamesFor(lang)));
  }
  const TNoiseSearch& search = **found;
  std::vector<TNoiseSpan> spans;
  size_t given = 0;
  for (qsizetype at = 0; at < Utf8.size(); ++at) {
    // A link's target ("#comments") is where it leads: no count or date starts inside it.
    if (Utf8[at] == TargetMark && (at == 0 || Utf8[at - 1] == ' ')) {
      at = Utf8.indexOf(' ', at);
      if (at < 0) break;
      continue;
    }
    while (given < Counters.size() && Counters[given].Start < at) ++given;
    const bool isGiven = given < Counters.size() && Counters[given].Start == at;
    const bool mayStart = !(at > 0 && IsWordByte(Utf8[at - 1])) && search.MayStart(Utf8, at);
    if (!isGiven && !mayStart) continue;
    qsizetype counter = mayStart ? search.Counters.MatchAt(Utf8, at) : -1;
    const qsizetype date = mayStart ? search.Dates.MatchAt(Utf8, at) : -1;
    if (isGiven) counter = std::max(counter, Counters[given].End);
    if (counter <= at && date <= at) continue;
    const bool isCounter = counter >= date;
    spans.push_back({at, isCounter ? counter : date, isCounter ? TNoiseKind::Counter : TNoiseKind::DateTime});
    at = spans.back().End - 1;
  }
  return spans;
}
