#pragma once
// The comparison rules of the items that have their own, in "rules.txt" in the cache folder: keyed by
// cache id, so they stay with an item whose path changes. Read with the cache index, written whenever
// one item's rules change.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "model/comparerules.h"

QString RulesFileName();

using TRulesTable = QHash<qint32, TCompareRules>;

// The file's bytes and back; the reason when the bytes are cut or damaged.
QByteArray RulesFileBytes(const TRulesTable& Table);
std::variant<TRulesTable, QString> ParseRulesFile(const QByteArray& Bytes);

class TmyRules {
 public:
  // Reads the file when there is one; a cut or damaged file is reported and every item keeps the
  // global settings.
  void Load();
  TCompareRules Get(qint32 CacheID) const { return Table.value(CacheID); }
  const TRulesTable& All() const { return Table; }
  // Default rules drop the item's entry; the file is written once for all the entries. Reported when it
  // cannot be written; the rules still hold for this session.
  void Set(const std::vector<std::pair<qint32, TCompareRules>>& Entries);
  void Set(qint32 CacheID, const TCompareRules& Rules) { Set({{CacheID, Rules}}); }

 private:
  TRulesTable Table;
};
