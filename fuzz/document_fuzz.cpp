// Feeds arbitrary bytes to the document reader, as a damaged or hostile .PMO file would.
#include <cstdint>
#include <cstdlib>

#include "documents/docfile.h"
#include "outline/outlinetree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TOutlineTree outline;
  const TDocumentRead read = ReadDocumentInto(QByteArrayView(Data, qsizetype(Size)), outline, nullptr);
  // A failure the user is told about names its reason; every line placed is one below at most.
  if (!read.Success && read.Reason.isEmpty()) std::abort();
  for (int line = 2; line <= outline.ItemCount(); ++line)
    if (outline.Level(line) > outline.Level(line - 1) + 1) std::abort();
  return 0;
}
