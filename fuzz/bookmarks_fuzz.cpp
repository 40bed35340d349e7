// Feeds arbitrary bytes to the bookmark import, as a damaged or hostile .HTM file would; what it reads is
// exported and imported again to the same outline.
#include <QBuffer>
#include <cstdint>
#include <cstdlib>

#include "documents/bookmarks.h"
#include "model/kestitem.h"
#include "outline/outlinetree.h"

namespace {

struct TEntry {
  int Level;
  bool Folder;
  QString Title;
  QString Path;
  bool operator==(const TEntry&) const = default;
};

std::vector<TEntry> Entries(const TOutlineTree& Outline) {
  std::vector<TEntry> entries;
  for (int line = 1; line <= Outline.ItemCount(); ++line) {
    const TmyOutlineItem* item = Outline.Data(line);
    if (!item) std::abort();
    entries.push_back({Outline.Level(line), item->IsFolder, item->Title, item->Path});
  }
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TOutlineTree outline;
  ImportBookmarksInto(QByteArrayView(Data, qsizetype(Size)), outline, nullptr);
  for (int line = 2; line <= outline.ItemCount(); ++line)
    if (outline.Level(line) > outline.Level(line - 1) + 1 || outline.Level(line) < 1) std::abort();
  QBuffer exported;
  exported.open(QIODevice::WriteOnly);
  ExportBookmarksTo(outline, exported);
  TOutlineTree again;
  ImportBookmarksInto(exported.data(), again, nullptr);
  if (Entries(again) != Entries(outline)) std::abort();
  return 0;
}
