#pragma once
// Regular expressions over UTF-8 text through PCRE2 itself, with limits: a pattern the user typed must
// never hold the program up, however it backtracks.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>
#include <variant>

struct TPatternCode;

class TPattern {
 public:
  // The compiled pattern, or PCRE2's reason with the offset where it stopped. An anchored pattern
  // matches only where MatchAt asks.
  static std::variant<TPattern, QString> Compile(const QString& Pattern, bool Caseless = false,
                                                 bool Anchored = false);

  enum class TResult { Done, OverLimit };
  // Calls Found with the start and end byte of each match in turn, left to right and not overlapping,
  // until it answers false. OverLimit when one match tried too hard or Budget ran out; the matches found
  // so far were reported.
  TResult ForEach(const QByteArray& Subject, const QDeadlineTimer& Budget,
                  const std::function<bool(qsizetype, qsizetype)>& Found) const;
  // The end of the match that starts at byte At, or -1 when there is none (or it tried too hard).
  qsizetype MatchAt(const QByteArray& Subject, qsizetype At) const;

 private:
  std::shared_ptr<const TPatternCode> Code;
};
