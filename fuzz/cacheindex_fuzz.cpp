// Feeds arbitrary bytes to the reader of the cache index and its journal, as a damaged, cut or hostile
// index.txt and index.journal would: the bytes before the first zero byte are the index, the rest the
// journal.
#include <cstdint>
#include <cstdlib>

#include "cache/indexread.h"

namespace {

bool IsCounter(const QString& Line) {
  return Line.section(QLatin1Char('='), 0, 0).compare(QLatin1String("LastID"), Qt::CaseInsensitive) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArrayView bytes(Data, qsizetype(Size));
  const qsizetype split = bytes.indexOf('\0');
  const QByteArrayView index = split < 0 ? bytes : bytes.first(split);
  const QByteArrayView journal = split < 0 ? QByteArrayView() : bytes.sliced(split + 1);
  // Whether a copy is in place, decided by the bytes themselves so that both answers are tried.
  const auto inPlace = [](qint32 ID, QByteArrayView Fingerprint) {
    return (ID + (Fingerprint.isEmpty() ? 0 : Fingerprint[0])) % 2 == 0;
  };
  const TIndexRead read = ReadCacheIndex(index, journal, inPlace);
  // Every line kept is the counter or an item line.
  for (const QString& line : read.Lines)
    if (!IsCounter(line) && !IdOfKey(line.section(QLatin1Char('='), 0, 0))) std::abort();
  if (read.OtherIndex && read.Applied != 0) std::abort();
  if (read.Damaged < 0 || read.Applied < 0 || read.JournalDamaged < 0) std::abort();
  // What the reader made of the lines reads back whole: nothing more is damaged, nothing changes.
  const TIndexRead again = ReadCacheIndex(IndexBytes(read.Lines), {}, inPlace);
  if (again.Damaged != 0 || again.Lines != read.Lines) std::abort();
  return 0;
}
