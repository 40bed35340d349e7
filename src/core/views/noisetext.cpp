/*
 * Finds the stretches of a UTF-8 text that read as dates, times or counts such as views and likes.
 * Two regular expressions are assembled from word lists and kept compiled in caches, the date one
 * per language. FindNoise runs both over the text, then merges their matches into spans that are
 * sorted and do not overlap.
 */
#include "views/noisetext.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "views/pattern.h"

namespace {

QString Alternatives(QSet<QString> Names) {
  QStringList sorted(Names.begin(), Names.end());
  // Longest first, so "December" is taken whole rather than as "Dec".
  std::sort(sorted.begin(), sorted.end(),
            [](const QString& A, const QString& B) { return A.size() > B.size(); });
  // Names come from locale data, so a sign with a meaning in regular expressions must be taken
  // literally.
  for (QString& name : sorted) name = QRegularExpression::escape(name);
  return "(?:" + sorted.join('|') + ")";
}

// Dots are removed because DatePattern allows an optional one after each name. One-letter names
// are left out, as they would match stray letters. The sets absorb duplicates, such as "may" in
// both its long and short form.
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

// A word edge that knows letters and digits beyond ASCII.
const QString Before = "(?<![\\p{L}\\p{N}])";
const QString After = "(?![\\p{L}\\p{N}])";

QString DatePattern(const QString& Lang) {
  QSet<QString> months, days;
  AddNames(QLocale(QLocale::English), months, days);
  AddNames(QLocale::system(), months, days);
  // English and the system's names are in every pattern; the page's language only adds to them.
  // "pt_br" is looked up as "pt-br".
  if (!Lang.isEmpty()) AddNames(QLocale(QString(Lang).replace('_', '-')), months, days);
  const QString m = Alternatives(months) + "\\.?";
  const QString d = Alternatives(days) + "\\.?,?";
  const QString ordinal = "\\d{1,2}(?:st|nd|rd|th|\\.)?";
  const QString year = "\\d{4}";
  const QString time =
      "\\d{1,2}:\\d{2}(?::\\d{2})?(?:\\.\\d+)?(?:\\s?[ap]\\.?m\\.?)?(?:\\s?(?:utc|gmt|[ecmp][sd]t))?";
  // Forms are tried from left to right, and one that fails the closing word edge gives way to the
  // next: in "december 2026" the day form stops at "december 20", is refused because a digit
  // follows, and the month and year form matches. The separator is the only capturing group, so
  // another one placed before it would break the \1.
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
  return Before + "(?:" + forms.join('|') + ")" + After;
}

// The number may stand on either side of the word: "1.2k views", "comments (12)" or "likes: 5".
QString CounterPattern() {
  const QString things =
      "(?:comments?|views?|likes?|shares?|replies|reply|followers?|following|retweets?|reposts?|reactions?|"
      "votes?|"
      "points|reads|plays|subscribers?|responses?)";
  const QString count = "\\d[\\d,.]*\\s?[km]?";
  return Before + "(?:" + count + "\\s+" + things + "|" + things + "\\s*(?:\\(\\s*" + count +
         "\\s*\\)|:?\\s*" + count + "))" + After;
}

const TPattern& Compiled(QHash<QString, TPattern>& Cache, const QString& Key, const QString& Source) {
  auto found = Cache.find(Key);
  // The reference returned points into the cache, so it must be used before the next insertion
  // there.
  if (found == Cache.end()) found = Cache.insert(Key, std::get<TPattern>(TPattern::Compile(Source, true)));
  return *found;
}

void Collect(const TPattern& Pattern, const QByteArray& Utf8, TNoiseKind Kind,
             std::vector<TNoiseSpan>& Spans) {
  // Our own patterns have no runaway backtracking; the deadline is only a backstop.
  Pattern.ForEach(Utf8, QDeadlineTimer(2000), [&](qsizetype Start, qsizetype End) {
    if (End > Start) Spans.push_back({Start, End, Kind});
    return true;
  });
}

}  // namespace

std::vector<TNoiseSpan> FindNoise(const QByteArray& Utf8, const QString& Lang) {
  static QHash<QString, TPattern> dates;
  static QHash<QString, TPattern> counters;
  const QString lang = Lang.trimmed().toLower();
  std::vector<TNoiseSpan> found;
  Collect(Compiled(counters, {}, CounterPattern()), Utf8, TNoiseKind::Counter, found);
  Collect(Compiled(dates, lang, DatePattern(lang)), Utf8, TNoiseKind::DateTime, found);
  std::sort(found.begin(), found.end(), [](const TNoiseSpan& A, const TNoiseSpan& B) {
    // At the same start the longer match comes first and so wins below: in "12.5.2026 views" the
    // counter covers 15 bytes and the date only 9.
    return A.Start != B.Start ? A.Start < B.Start : A.End > B.End;
  });
  std::vector<TNoiseSpan> spans;
  // A match that begins inside the last kept span is dropped whole, while one that begins right at
  // its end is kept.
  for (const TNoiseSpan& span : found)
    if (spans.empty() || span.Start >= spans.back().End) spans.push_back(span);
  return spans;
}
