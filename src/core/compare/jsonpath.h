#pragma once
// The "Watch the JSON at" entries of an item's rules: a small part of JSONPath. "$" is the document;
// ".name" or "['name']" a member, "[2]" an element (a negative one counts from the end), ".*" or "[*]"
// every member or element, and ".." before any of these looks at every depth below ("$..price").
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

struct TJsonStep {
  enum class TKind { Member, Element, Every };
  TKind Kind = TKind::Member;
  bool AnyDepth = false;  // written after ".."
  QString Name;           // of a member
  qsizetype Index = 0;    // of an element
};

struct TJsonPath {
  std::vector<TJsonStep> Steps;
  QString Error;  // why the entry does not parse, in words for the edit dialog; empty when it does
};

TJsonPath CompileJsonPath(const QString& Entry);

// The values the path selects, in document order; none when a step would select more values than any
// page could need, as "$..*..*" would over a large document.
std::optional<std::vector<QJsonValue>> SelectJson(const QJsonValue& Root, const TJsonPath& Path);
