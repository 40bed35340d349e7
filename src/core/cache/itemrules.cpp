/*
 * Turns a table of comparison rules into text and back, and keeps the working table in memory.
 * RulesFileBytes and ParseRulesFile are a pair: a change to the line format in one needs the same
 * change in the other. Load replaces the table only after a whole parse, while Set changes it
 * first and then writes all of it out again.
 */
#include "cache/itemrules.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "app/messages.h"
#include "app/replacefile.h"
#include "app/settings.h"

namespace {

const QByteArray Signature = "Pagemole rules 1";
// The last line counts the entries, so a file cut at a line boundary is still seen to be cut.
const QByteArray EndMark = "end ";

}  // namespace

QString RulesFileName() {
  return CacheDir + QStringLiteral("/rules.txt");
}

QByteArray RulesFileBytes(const TRulesTable& Table) {
  QList<qint32> ids = Table.keys();
  // QHash has no fixed order; sorting gives equal tables the same entry order.
  std::sort(ids.begin(), ids.end());
  QByteArray bytes = Signature + '\n';
  for (qint32 id : ids) bytes += QByteArray::number(id) + ' ' + EncodeCompareRules(Table[id]) + '\n';
  return bytes + EndMark + QByteArray::number(ids.size()) + '\n';
}

std::variant<TRulesTable, QString> ParseRulesFile(const QByteArray& Bytes) {
  QByteArrayList lines = Bytes.split('\n');
  if (lines.isEmpty() || lines.first() != Signature)
    return QStringLiteral("it does not begin as a rules file");
  // The final line feed leaves an empty last piece after the split; without this the end line
  // would not be last.
  if (lines.last().isEmpty()) lines.removeLast();
  if (lines.size() < 2 || !lines.last().startsWith(EndMark)) return QStringLiteral("it is cut short");
  TRulesTable table;
  for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    const qsizetype blank = line.indexOf(' ');
    bool ok = false;
    const qint32 id = blank > 0 ? line.left(blank).toInt(&ok) : 0;
    const std::optional<TCompareRules> rules = ok ? DecodeCompareRules(line.mid(blank + 1)) : std::nullopt;
    if (!rules) return QStringLiteral("line %1 is damaged").arg(i + 1);
    table.insert(id, *rules);
  }
  bool ok = false;
  // Repeated ids collapse in the table, so two lines for id 7 before "end 2" give size 1 and are
  // refused. The check of ok catches "end x", which converts to 0 and would match an empty table.
  if (lines.last().mid(EndMark.size()).toLongLong(&ok) != table.size() || !ok)
    return QStringLiteral("it is cut short");
  return table;
}

void TmyRules::Load() {
  // Cleared first, so each early return leaves no entries.
  Table.clear();
  QFile file(RulesFileName());
  if (!QFileInfo::exists(file.fileName())) return;
  if (!file.open(QIODevice::ReadOnly)) {
    ReportMessage("The comparison rules in " + file.fileName() +
                  " could not be read; every item compares by the global settings.");
    return;
  }
  auto parsed = ParseRulesFile(file.readAll());
  if (auto* reason = std::get_if<QString>(&parsed)) {
    ReportMessage("The comparison rules in " + file.fileName() + " are damaged (" + *reason +
                  "); every item compares by the global settings.");
    return;
  }
  Table = std::get<TRulesTable>(std::move(parsed));
}

void TmyRules::Set(const std::vector<std::pair<qint32, TCompareRules>>& Entries) {
  bool changed = false;
  for (const auto& [id, rules] : Entries) {
    // An absent id reads as default rules, so resetting an item without an entry causes no write.
    if (Get(id) == rules) continue;
    changed = true;
    if (rules.IsDefault())
      Table.remove(id);
    else
      Table.insert(id, rules);
  }
  if (!changed) return;
  // The user's own work: synced like a document, never half-written.
  if (const std::optional<QString> reason = ReplaceFileBytes(RulesFileName(), RulesFileBytes(Table)))
    ReportMessage("The comparison rules could not be written to " + RulesFileName() + ": " + *reason);
}
