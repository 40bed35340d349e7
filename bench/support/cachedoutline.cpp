/*
 * Builds the outline line by line, finishing each item before the outline takes it over: a page
 * draws its cache ID, gets its response, has that written to its copy file, and then enters the
 * index.
 */
#include "cachedoutline.h"

#include <QFile>
#include <cstdlib>

#include "cache/cachefile.h"
#include "cache/cacheindex.h"

namespace {

// With the folder's own line a group is 50 lines: 0, 50 and 100 are folders, 1 to 49 pages.
constexpr int PagesPerFolder = 49;

}  // namespace

void BuildCachedOutline(TOutlineOwner& Owner, int Count) {
  for (int i = 0; i < Count; ++i) {
    if (i % (PagesPerFolder + 1) == 0) {
      auto folder = std::make_unique<TmyFolderItem>(&Owner.Status);
      const QString title = "Folder " + QString::number(i);
      folder->Title = title;
      Owner.Document.Outline1.Add(0, title, std::move(folder));
      continue;
    }
    auto page = std::make_unique<TmyKestrineItem>(&Owner.Status);
    DrawCacheID(page.get());
    const QString title = "Page " + QString::number(i);
    page->Title = title;
    page->Path = "http://host" + QString::number(i % 97) + ".example/page/" + QString::number(i) + ".html";
    page->Data = "HTTP/1.0 200 OK\r\n\r\n" + page->Title.toUtf8();
    page->DataSize = static_cast<qint32>(page->Data.size());
    page->LastChanged = page->LastSeen = 45000.25;
    // Written directly: the program's own writer syncs every file, which would make the set-up the
    // longest part of the run.
    QFile copy(CacheFileName(page.get()));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(page->Data) != page->Data.size()) std::abort();
    Cache->UpdateCacheIndexItem(page.get());
    // The move leaves page empty, so the copy and index steps must come before it.
    const int index = Owner.Document.Outline1.Add(0, title, std::move(page));
    Owner.Document.Outline1.LevelPlusOne(index);
  }
}
