// Times the cache index at the size a long-used installation reaches: loading N lines, looking up every
// item's path, updating every line, and writing the index back.
// Usage: cache_index_bench [N]   (default 100000; prints one line per phase in milliseconds)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "app/datetime.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "model/kestitem.h"

namespace {

void Phase(const char* Name, QElapsedTimer& Timer) {
  std::printf("%-8s %8.1f ms\n", Name, Timer.nsecsElapsed() / 1e6);
  Timer.restart();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  QTemporaryDir home;
  CacheDir = home.path();
  {
    QFile file(CacheIndexFileName());
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write("LastID=" + QByteArray::number(1000000 + n) + "\r\n");
    const QByteArray dates = DateTimeToText(45000.25).toUtf8();
    for (int i = 1; i <= n; ++i)
      file.write(QByteArray::number(1000000 + i) + "=" + dates + "|" + dates + "|http://host" +
                 QByteArray::number(i % 97) + ".example/page/" + QByteArray::number(i) + ".html|Page " +
                 QByteArray::number(i) + "\r\n");
  }

  QElapsedTimer timer;
  timer.start();
  Cache = new TmyCache();
  Phase("load", timer);

  qsizetype found = 0;
  for (int i = 1; i <= n; ++i) found += Cache->GetCacheIndexPath(1000000 + i).size();
  Phase("lookup", timer);

  // The items' new paths are made before the clock runs: only the index's own work is timed.
  std::vector<QString> paths;
  paths.reserve(n);
  for (int i = 1; i <= n; ++i) paths.push_back("http://host.example/page/" + QString::number(i) + ".html");
  TmyKestrineItem item(nullptr);
  item.LastChanged = item.LastSeen = 45001.5;
  timer.restart();
  for (int i = 1; i <= n; ++i) {
    item.CacheID = 1000000 + i;
    item.Path = paths[i - 1];
    Cache->UpdateCacheIndexItem(&item);
  }
  Phase("update", timer);

  delete Cache;
  Cache = nullptr;
  Phase("write", timer);
  return found > 0 ? 0 : 1;
}
