// Times the document file and the bookmark file on an outline of N items whose page items all have an
// index line and a cache file: writing and reading back the document, exporting and importing bookmarks.
// Usage: documents_bench [N]   (default 100000; prints one line per phase in milliseconds)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "app/settings.h"
#include "cache/cacheindex.h"
#include "cachedoutline.h"
#include "documents/outlinefiles.h"
#include "outline/outlineowner.h"

namespace {

void Phase(const char* Name, QElapsedTimer& Timer) {
  std::printf("%-8s %8.1f ms\n", Name, Timer.nsecsElapsed() / 1e6);
  Timer.restart();
}

// The page items that found their cached copies again.
int WithCopies(const TOutlineOwner& Owner) {
  int found = 0;
  for (int i = 1; i <= Owner.Document.Outline1.ItemCount(); ++i)
    found += Owner.Document.Outline1.Data(i)->DataSize > 0;
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  QTemporaryDir home;
  CacheDir = home.filePath("pm_cache");
  StampID = "ABCDEFGH";
  EnsureCacheIndex();
  Cache = new TmyCache();
  TOutlineOwner original;
  BuildCachedOutline(original, n);
  const QString document = home.filePath("outline.pmo");
  const QString bookmarks = home.filePath("bookmarks.htm");

  QElapsedTimer timer;
  timer.start();
  if (!WriteDocument(&original.Document, document)) return 1;
  Phase("write", timer);
  TOutlineOwner read;
  if (!ReadDocument(&read.Document, document)) return 1;
  Phase("read", timer);
  if (!ExportBookmarks(&original.Document, bookmarks)) return 1;
  Phase("export", timer);
  TOutlineOwner imported;
  if (!ImportBookmarks(&imported.Document, bookmarks)) return 1;
  Phase("import", timer);

  const int pages = WithCopies(original);
  const bool same = read.Document.Outline1.ItemCount() == n && imported.Document.Outline1.ItemCount() == n &&
                    WithCopies(read) == pages && WithCopies(imported) == pages;
  if (!same) std::fprintf(stderr, "the outline read back differs\n");
  return same ? 0 : 1;
}
