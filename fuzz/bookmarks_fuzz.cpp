// Feeds arbitrary bytes to the bookmark import, as a damaged or hostile .HTM file would, and exports what
// it read.
#include <QBuffer>
#include <cstdint>
#include <cstdlib>

#include "documents/bookmarks.h"
#include "model/kestitem.h"
#include "outline/outlinetree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TOutlineTree outline;
  const TBookmarkRead read = ImportBookmarksInto(QByteArrayView(Data, qsizetype(Size)), outline, nullptr);
  // Every line holds an item and lies at most one level below the one before it.
  for (int line = 1; line <= outline.ItemCount(); ++line)
    if (!outline.Data(line) || outline.Level(line) < 1 ||
        (line > 1 && outline.Level(line) > outline.Level(line - 1) + 1))
      std::abort();
  for (const QString& problem : read.Problems)
    if (problem.isEmpty()) std::abort();
  QBuffer exported;
  exported.open(QIODevice::WriteOnly);
  ExportBookmarksTo(outline, exported);
  return 0;
}
