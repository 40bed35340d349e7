// Feeds arbitrary bytes to the reader of rules.txt: a table it accepts is written and read back as it was.
#include <cstdint>
#include <cstdlib>

#include "cache/itemrules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const auto read = ParseRulesFile(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
  const TRulesTable* table = std::get_if<TRulesTable>(&read);
  if (!table) {
    if (std::get<QString>(read).isEmpty()) std::abort();
    return 0;
  }
  const auto again = ParseRulesFile(RulesFileBytes(*table));
  const TRulesTable* back = std::get_if<TRulesTable>(&again);
  if (!back || *back != *table) std::abort();
  return 0;
}
