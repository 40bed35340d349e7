/*
 * Parses a rule that ties a page's change to one number, and checks it against the copies.
 * CheckCondition parses the entry, reads the numbers at its place through ReadAt and asks for
 * exactly one before it compares. Below and Above are settled from the new copy alone; ChangesBy
 * and Changes read the earlier copy too. Each outcome carries a note, and a rule that does not
 * parse comes back as Broken, apart from one that merely does not hold.
 */
#include "compare/conditions.h"

#include <QRegularExpression>
#include <cmath>

#include "compare/jsonpath.h"
#include "compare/numbers.h"
#include "compare/pagebody.h"
#include "compare/selectors.h"

namespace {

// What the page holds at the condition's place: its numbers, or why there are none to read.
struct TReading {
  std::vector<TNumber> Numbers;
  QByteArray Utf8;  // the text they were read from, for their origins
  TPageText Text;
  QString Bad;  // the place does not parse
};

bool IsJsonPlace(const QString& Location) {
  return Location.startsWith('$');
}

// Reads the response again at the condition's place instead of using Page's own text. No Numbers
// together with an empty Bad means that the place parsed but gave no number.
TReading ReadAt(const TCondition& Condition, const TPageText& Page) {
  TReading reading;
  if (IsJsonPlace(Condition.Location)) {
    // A JSON path reads a JSON answer only: of any other page it finds no number.
    if (!IsJsonType(SplitResponse(Page.Response).Type())) return reading;
    reading.Text = ReadPageText(Page.Response, {}, {}, {Condition.Location});
  } else {
    reading.Text = ReadPageText(Page.Response, {Condition.Location});
  }
  const TPageText& part = reading.Text;
  if (!part.BadRule.isEmpty()) {
    reading.Bad = part.BadRule;
    return reading;
  }
  // Dates and counts beside their words are no number to watch, nor is where a link leads. A count the
  // layout alone makes one is: the user pointed at it.
  QByteArray text = part.Text;
  // Blanked and not removed, so every byte keeps its offset and Origin can still look a number up
  // in part.Text.
  for (const TNoiseSpan& noise : FindNoise(text, part.Lang))
    for (qsizetype i = noise.Start; i < noise.End; ++i) text[i] = ' ';
  // The mark counts only at the start of a word, and all up to the next space goes with it: a
  // marked "/p/4711" followed by " 47.99" leaves 47.99 as the one number.
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == TargetMark && (i == 0 || text[i - 1] == ' '))
      for (; i < text.size() && text[i] != ' '; ++i) text[i] = ' ';
  reading.Utf8 = text;
  reading.Numbers = ReadNumbers(QString::fromUtf8(text), part.Lang);
  return reading;
}

// Opens the notes: "price 47.99" for an entry named price, "47.99 at .cost" for one without a
// name.
QString Subject(const TCondition& Condition, const TNumber& Number) {
  if (Condition.Name.isEmpty()) return Number.Text + " at " + Condition.Location;
  return Condition.Name + ' ' + Number.Text;
}

// Why a reading has no one number; empty when it has.
QString NotOne(const TCondition& Condition, const TReading& Reading, const char* Copy) {
  const size_t count = Reading.Numbers.size();
  // Several numbers are refused just as none is, since nothing here tells which of them the rule
  // means.
  if (count == 1) return {};
  const QString found = count == 0 ? QStringLiteral("no number") : QString::number(count) + " numbers";
  return "the condition found " + found + " at " + Condition.Location + Copy + (count > 1 ? ", not one" : "");
}

QString Percent(double Value) {
  return QString::number(Value, 'f', Value >= 10 ? 0 : 1).remove(QRegularExpression("\\.0$"));
}

// Needs at least one number in the reading. At counts UTF-16 units but OriginAt takes a byte
// offset, so the text before the number is encoded again and measured: after "€ " At is 2 and the
// byte offset 4.
qint32 Origin(const TReading& Reading) {
  const TNumber& number = Reading.Numbers.front();
  const qsizetype byte = QString::fromUtf8(Reading.Utf8).left(number.At).toUtf8().size();
  return static_cast<qint32>(Reading.Text.OriginAt(byte));
}

}  // namespace

TCondition ParseCondition(const QString& Entry) {
  TCondition condition;
  QString rest = Entry.trimmed();
  // The blank after the colon is required, so "li:first-child below 5" keeps its colon as part of
  // the selector, while "price: .cost below 50" gives the name price.
  static const QRegularExpression named("^([\\p{L}\\p{N}_][\\p{L}\\p{N}_ -]*):\\s+(.*)$");
  if (const QRegularExpressionMatch match = named.match(rest); match.hasMatch()) {
    condition.Name = match.captured(1).trimmed();
    rest = match.captured(2);
  }
  static const QRegularExpression limit("^(.+)\\s+(below|above)\\s+(.+)$",
                                        QRegularExpression::CaseInsensitiveOption);
  // "at least" may be left out, the per cent sign may not: ".cost changes by 5" matches none of
  // the three patterns and ends in the error below.
  static const QRegularExpression moves("^(.+)\\s+changes\\s+by\\s+(?:at\\s+least\\s+)?(.+?)\\s*%$",
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression changes("^(.+)\\s+changes(?:\\s+at\\s+all)?$",
                                          QRegularExpression::CaseInsensitiveOption);
  QRegularExpressionMatch match;
  if ((match = moves.match(rest)).hasMatch()) {
    condition.Kind = TConditionKind::ChangesBy;
    condition.LimitText = match.captured(2);
  } else if ((match = limit.match(rest)).hasMatch()) {
    condition.Kind = match.captured(2).compare("below", Qt::CaseInsensitive) == 0 ? TConditionKind::Below
                                                                                  : TConditionKind::Above;
    condition.LimitText = match.captured(3).trimmed();
  } else if ((match = changes.match(rest)).hasMatch()) {
    condition.Kind = TConditionKind::Changes;
  } else {
    condition.Error = QStringLiteral(
        "it must end in \"below\" or \"above\" and a number, \"changes by at least\" and a per cent, or "
        "\"changes\"");
    return condition;
  }
  // Group 1 is the place in all three patterns, and match holds the one that fitted.
  condition.Location = match.captured(1).trimmed();
  const bool json = IsJsonPlace(condition.Location);
  // Compiled here only for its error, so that a bad place shows up at parsing; ReadAt passes the
  // place on as text.
  if (const QString error =
          json ? CompileJsonPath(condition.Location).Error : CompileSelector(condition.Location).Error;
      !error.isEmpty()) {
    condition.Error =
        "the place \"" + condition.Location + "\" is no " + (json ? "JSON path: " : "selector: ") + error;
    return condition;
  }
  if (condition.Kind == TConditionKind::Changes) return condition;
  const std::optional<TNumber> value = ReadLimit(condition.LimitText);
  // A limit of 0 per cent would let every move through, which plain "changes" already does.
  if (!value || (condition.Kind == TConditionKind::ChangesBy && value->Value <= 0))
    condition.Error = "\"" + condition.LimitText + "\" is no " +
                      (condition.Kind == TConditionKind::ChangesBy ? "per cent above 0" : "number");
  else
    condition.Limit = value->Value;
  return condition;
}

TConditionCheck CheckCondition(const QString& Entry, const TPageText& New, const TPageText& Old) {
  const TCondition condition = ParseCondition(Entry);
  if (!condition.Error.isEmpty()) return {false, true, 0, "the rule \"" + Entry + "\" does not parse"};
  const TReading now = ReadAt(condition, New);
  if (!now.Bad.isEmpty()) return {false, true, 0, "the rule \"" + Entry + "\" does not parse"};
  if (const QString why = NotOne(condition, now, ""); !why.isEmpty()) return {false, false, 0, why};
  const TNumber& number = now.Numbers.front();
  const qint32 at = Origin(now);
  const QString subject = Subject(condition, number);
  switch (condition.Kind) {
    case TConditionKind::Below:
    case TConditionKind::Above: {
      const bool below = condition.Kind == TConditionKind::Below;
      // Both comparisons are strict: 50 is neither below 50 nor above it.
      const bool holds = below ? number.Value < condition.Limit : number.Value > condition.Limit;
      return {holds, false, at,
              subject + (holds ? " is " : " is not ") + (below ? "below " : "above ") + condition.LimitText};
    }
    // These two go on to the earlier number after the switch. Below and Above have returned by
    // then, so they work even when the earlier copy has no number there.
    case TConditionKind::ChangesBy:
    case TConditionKind::Changes:
      break;
  }
  const TReading before = ReadAt(condition, Old);
  if (const QString why = NotOne(condition, before, " in the earlier copy"); !why.isEmpty())
    return {false, false, 0, why};
  const TNumber& earlier = before.Numbers.front();
  // The values are compared, not their texts, so a number merely written in another way did not
  // change.
  if (number.Value == earlier.Value) return {false, false, 0, subject + " did not change"};
  if (condition.Kind == TConditionKind::Changes)
    return {true, false, at, subject + " changed from " + earlier.Text};
  const QString moved = " from " + earlier.Text;
  // No per cent can be taken of 0, so any move away from it holds, whatever the limit.
  if (earlier.Value == 0) return {true, false, at, subject + " moved" + moved};
  // Up and down count alike, measured against the earlier value: 50 to 47.99 is 2.01 / 50 * 100 =
  // 4.02, which holds for a limit of 4 but not for 5.
  const double percent = std::abs(number.Value - earlier.Value) / std::abs(earlier.Value) * 100;
  const QString by = subject + " moved by " + Percent(percent) + " %" + moved;
  if (percent >= condition.Limit) return {true, false, at, by};
  return {false, false, 0, by + ", less than " + condition.LimitText + " %"};
}
