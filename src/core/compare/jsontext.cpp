/*
 * Parses a body with Qt and writes it out again as compact text, either whole or as the values
 * that the paths select. Qt keeps an object's members sorted by key, so the rewriting alone
 * removes differences in key order and white space. Values are joined by blanks in the order of
 * the paths, and the first path that fails to compile or selects too much ends the reading.
 */
#include "compare/jsontext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>

#include "compare/jsonpath.h"

namespace {

// The selected values of "$..*" over a deeply nested document hold each other many times over; their
// text may outgrow the body by this much before it is refused.
constexpr qsizetype TextPerBodyByte = 8;
// The least limit, 1 MiB: a body of 1,000 bytes would otherwise be held to 8,000 bytes of text.
constexpr qsizetype MinTextLimit = 1 << 20;

QByteArray Canonical(const QJsonValue& Value) {
  if (Value.isObject()) return QJsonDocument(Value.toObject()).toJson(QJsonDocument::Compact);
  if (Value.isArray()) return QJsonDocument(Value.toArray()).toJson(QJsonDocument::Compact);
  // A document holds no bare value: the value goes in an array of one, whose brackets come off again.
  const QByteArray one = QJsonDocument(QJsonArray{Value}).toJson(QJsonDocument::Compact);
  return one.mid(1, one.size() - 2);
}

QJsonValue Root(const QJsonDocument& Json) {
  return Json.isObject() ? QJsonValue(Json.object()) : QJsonValue(Json.array());
}

}  // namespace

std::variant<QJsonDocument, QString> ParseJson(QByteArrayView Body) {
  QJsonParseError error;
  const QJsonDocument json = QJsonDocument::fromJson(Body.toByteArray(), &error);
  // Tested before isNull, which holds for this error as well and would give the general message.
  if (error.error == QJsonParseError::DeepNesting)
    return QStringLiteral("The JSON is nested too deeply to read.");
  if (json.isNull())
    return QStringLiteral("The JSON does not parse (%1 at byte %2).")
        .arg(error.errorString())
        .arg(error.offset);
  return json;
}

void ReadJsonText(QByteArrayView Body, quint32 BodyStart, const QStringList& Paths, TPageText& Out) {
  auto parsed = ParseJson(Body);
  if (const QString* problem = std::get_if<QString>(&parsed)) {
    Out.Problem = *problem;
    return;
  }
  const QJsonDocument& json = std::get<QJsonDocument>(parsed);
  Out.IsText = true;
  if (Paths.isEmpty()) {
    Out.Text = json.toJson(QJsonDocument::Compact);
  } else {
    const qsizetype limit = std::max(TextPerBodyByte * Body.size(), MinTextLimit);
    bool selectedAny = false;
    for (const QString& entry : Paths) {
      const TJsonPath path = CompileJsonPath(entry);
      if (!path.Error.isEmpty()) {
        Out.BadRule = entry;
        return;
      }
      const std::optional<std::vector<QJsonValue>> selected = SelectJson(Root(json), path);
      // The size is tested before each value, so the text passes the limit by one value at most
      // before the loop stops.
      for (size_t i = 0; selected && i < selected->size() && Out.Text.size() <= limit; ++i) {
        if (!Out.Text.isEmpty()) Out.Text += ' ';
        Out.Text += Canonical((*selected)[i]);
      }
      if (!selected || Out.Text.size() > limit) {
        // Starts afresh, so that neither the text gathered so far nor IsText is left beside the
        // Problem.
        Out = TPageText();
        Out.Problem = "The JSON path \"" + entry + "\" selects too much to compare.";
        return;
      }
      selectedAny = selectedAny || !selected->empty();
    }
    // Set only when every path came back empty; one that finds nothing goes unreported while
    // another finds something.
    Out.NothingToWatch = !selectedAny;
  }
  if (!Out.Text.isEmpty()) Out.Origin = {{0, BodyStart, true}};
}
