// Feeds arbitrary bytes to the reader of the text forms kept beside the copies, both as a whole file and,
// behind a head whose length and checksum hold, as a file's contents. A form it accepts keeps every
// origin within the copy its key names and every span within its text, compares with itself as
// unchanged, and is written and read back as it was.
#include <zlib.h>

#include <QtEndian>
#include <cstdint>
#include <cstdlib>

#include "compare/textcompare.h"
#include "compare/textformfile.h"

namespace {

QByteArray Headed(const QByteArray& Contents) {
  QByteArray file("PMTF");
  for (const quint32 number :
       {TextFormVersion, static_cast<quint32>(Contents.size()),
        static_cast<quint32>(crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(Contents.data()),
                                     static_cast<z_size_t>(Contents.size())))}) {
    const quint32 little = qToLittleEndian(number);
    file.append(reinterpret_cast<const char*>(&little), sizeof little);
  }
  return file + Contents;
}

void Check(const QByteArray& Bytes) {
  auto read = ReadTextFormBytes(Bytes);
  auto* form = std::get_if<TStoredTextForm>(&read);
  if (!form) {
    if (std::get<QString>(read).isEmpty()) std::abort();
    return;
  }
  TPageText& page = form->Page;
  for (qsizetype i = 0; i < page.Text.size(); ++i)
    if (page.OriginAt(i) > form->Key.CopySize) std::abort();
  for (const auto* spans : {&page.Noise, &page.LayoutCounters})
    for (const TNoiseSpan& span : *spans)
      if (span.Start < 0 || span.Start > span.End || span.End > page.Text.size()) std::abort();
  if (page.IsText && page.BadRule.isEmpty() && !page.NothingToWatch && !page.Feed.IsFeed() &&
      CompareTexts(page, page, {true, {}, {}}).Changed)
    std::abort();
  const QByteArray written = TextFormBytes(form->Key, page);
  auto again = ReadTextFormBytes(written);
  auto* back = std::get_if<TStoredTextForm>(&again);
  if (!back || TextFormBytes(back->Key, back->Page) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
  Check(bytes);
  Check(Headed(bytes));
  return 0;
}
