/*
 * Compiles the text of a path into steps and runs them over a JSON value. The compiler moves a
 * cursor through the text, one step at a time, and gives up at the first error. The selection
 * holds a list of values that starts as the root alone; each step replaces the list with what it
 * selects from its values, so "$.a[0]" goes from the document to member a and on to that array's
 * first element. Too many values end it with nullopt, whereas a path that matches nothing gives an
 * empty list.
 */
#include "compare/jsonpath.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace {

// Bounds on one step: values it may select, and values it may look at on the way ("..").
constexpr size_t MaxSelected = 1'000'000;
// Counted per step over all the values it starts from, since values selected by an earlier ".."
// can lie inside each other and are then walked again.
constexpr qint64 MaxVisited = 20'000'000;

bool IsNameChar(QChar C) {
  return C.isLetterOrNumber() || C == '_' || C == '-' || C == '$';
}

// The methods expect At on the first character of their part and leave it just past what they
// took. They return false once Fail has stored a message, and the first message stays. Text is a
// reference, so the string must outlive the reader.
struct TPathReader {
  const QString& Text;
  qsizetype At = 0;
  QString Error;

  bool Fail(const QString& Why) {
    if (Error.isEmpty()) Error = Why;
    return false;
  }
  QString Where() const { return QString::number(At + 1); }
  bool Next(QChar C) const { return At < Text.size() && Text[At] == C; }

  bool Name(TJsonStep& Step) {
    const qsizetype start = At;
    while (At < Text.size() && IsNameChar(Text[At])) ++At;
    if (At == start) return Fail("a name or \"*\" must follow the \".\" before character " + Where());
    Step.Name = Text.mid(start, At - start);
    return true;
  }

  bool Quoted(TJsonStep& Step) {
    const QChar quote = Text[At++];
    QString name;
    while (At < Text.size() && Text[At] != quote) {
      // A backslash makes the next character literal, which is how the quote itself gets into a
      // name; "\n" gives the letter n, not a line break.
      if (Text[At] == '\\' && At + 1 < Text.size()) ++At;
      name += Text[At++];
    }
    if (At >= Text.size()) return Fail("the name quoted at character " + Where() + " has no closing quote");
    ++At;
    Step.Name = name;
    return true;
  }

  bool Index(TJsonStep& Step) {
    const qsizetype start = At;
    if (Next('-')) ++At;
    while (At < Text.size() && Text[At].isDigit() && Text[At].unicode() < 128) ++At;
    bool ok = false;
    Step.Index = Text.mid(start, At - start).toLongLong(&ok);
    // Fails for no digits, a lone "-" and a number too large for 64 bits. At goes back so that the
    // message points at the number's start.
    if (!ok) {
      At = start;
      return Fail("\"[\" before character " + Where() + " must hold a number, \"*\" or a quoted name");
    }
    return true;
  }

  // At the "[" of a step.
  bool Bracket(TJsonStep& Step) {
    ++At;
    if (Next('*')) {
      ++At;
      Step.Kind = TJsonStep::TKind::Every;
    } else if (Next('\'') || Next('"')) {
      if (!Quoted(Step)) return false;
    } else {
      Step.Kind = TJsonStep::TKind::Element;
      if (!Index(Step)) return false;
    }
    if (!Next(']')) return Fail("\"]\" is missing at character " + Where());
    ++At;
    return true;
  }

  bool Step(TJsonStep& Step) {
    if (Next('[')) return Bracket(Step);
    // The message reads Text[At], so a step must not be asked for at the end of the text; the loop
    // in CompileJsonPath sees to that.
    if (!Next('.')) return Fail("character " + Where() + " (\"" + Text[At] + "\") is no part of a path");
    ++At;
    if (Next('.')) {
      ++At;
      Step.AnyDepth = true;
      if (Next('[')) return Bracket(Step);
    }
    if (Next('*')) {
      ++At;
      Step.Kind = TJsonStep::TKind::Every;
      return true;
    }
    return Name(Step);
  }
};

// Adds what one step selects of one value; false past the bound.
bool Apply(const TJsonStep& Step, const QJsonValue& Value, std::vector<QJsonValue>& Selected) {
  // A value of the wrong type, a missing member or an index out of range selects nothing and is no
  // failure; only the bound gives false.
  switch (Step.Kind) {
    case TJsonStep::TKind::Member:
      if (Value.isObject()) {
        const QJsonObject object = Value.toObject();
        if (const auto found = object.constFind(Step.Name); found != object.constEnd())
          Selected.push_back(*found);
      }
      break;
    case TJsonStep::TKind::Element:
      if (Value.isArray()) {
        const QJsonArray array = Value.toArray();
        // In an array of 3, -1 becomes 2, the last element; -4 becomes -1 and selects nothing.
        const qsizetype index = Step.Index < 0 ? array.size() + Step.Index : Step.Index;
        if (index >= 0 && index < array.size()) Selected.push_back(array[index]);
      }
      break;
    case TJsonStep::TKind::Every:
      if (Value.isObject())
        for (const QJsonValue& member : Value.toObject()) Selected.push_back(member);
      else if (Value.isArray())
        for (const QJsonValue& element : Value.toArray()) Selected.push_back(element);
      break;
  }
  return Selected.size() <= MaxSelected;
}

// The value and everything below it, in document order, without recursion.
bool ApplyAtAnyDepth(const TJsonStep& Step, const QJsonValue& Top, std::vector<QJsonValue>& Selected,
                     qint64& Visited) {
  std::vector<QJsonValue> pending{Top};
  while (!pending.empty()) {
    const QJsonValue value = std::move(pending.back());
    pending.pop_back();
    if (++Visited > MaxVisited || !Apply(Step, value, Selected)) return false;
    const auto firstChild = pending.size();
    if (value.isObject())
      for (const QJsonValue& member : value.toObject()) pending.push_back(member);
    else if (value.isArray())
      for (const QJsonValue& element : value.toArray()) pending.push_back(element);
    // The list is a stack taken from its end: members a and b are turned round to b, a, so that a
    // and everything below it come before b.
    std::reverse(pending.begin() + static_cast<qsizetype>(firstChild), pending.end());
  }
  return true;
}

}  // namespace

TJsonPath CompileJsonPath(const QString& Entry) {
  TJsonPath path;
  const QString text = Entry.trimmed();
  if (!text.startsWith('$')) {
    path.Error = QStringLiteral("a path begins with \"$\"");
    return path;
  }
  TPathReader reader{text, 1, {}};
  while (reader.At < text.size()) {
    TJsonStep step;
    if (!reader.Step(step)) {
      // Steps read before the error are dropped, so a faulty path cannot be run in part. A lone
      // "$" has no steps either, but no Error, and selects the whole document.
      path.Steps.clear();
      path.Error = reader.Error;
      return path;
    }
    path.Steps.push_back(std::move(step));
  }
  return path;
}

std::optional<std::vector<QJsonValue>> SelectJson(const QJsonValue& Root, const TJsonPath& Path) {
  std::vector<QJsonValue> current{Root};
  for (const TJsonStep& step : Path.Steps) {
    std::vector<QJsonValue> selected;
    qint64 visited = 0;
    // Repeats are kept: in {"x":{"y":{"a":1}}} the path "$..*..a" finds the 1 twice, once from the
    // value of x and once from that of y.
    for (const QJsonValue& value : current) {
      const bool within =
          step.AnyDepth ? ApplyAtAnyDepth(step, value, selected, visited) : Apply(step, value, selected);
      if (!within) return std::nullopt;
    }
    current = std::move(selected);
  }
  return current;
}
