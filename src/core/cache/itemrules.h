#pragma once
// The comparison rules of the items that have their own, in "rules.txt" in the cache folder: keyed by
// cache id, so they stay with an item whose path changes. Read with the cache index, written whenever
// one item's rules change.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <variant>

#include "app/comparerules.h"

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
  // Default rules drop the item's entry. Reported when the file cannot be written; the rules still hold
  // for this session.
  void Set(qint32 CacheID, const TCompareRules& Rules);

 private:
  TRulesTable Table;
};
