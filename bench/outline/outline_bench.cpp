// Times the outline control over outlines of 100 and of N lines (folders of 20 entries, open): full
// repaints of the window and scrolling a row at a time. Only the rows on screen are drawn, so the times
// per repaint should be about the same at both sizes.
// Usage: outline_bench [N]   (default 10000; prints the median milliseconds of each phase per size)
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/settings.h"
#include "cache/cacheindex.h"
#include "mainwindow/outlinecontrol.h"
#include "outline/outlineowner.h"

namespace {

void Build(TOutlineOwner& Owner, int Lines) {
  for (int k = 0; k < Lines; ++k) {
    std::unique_ptr<TmyOutlineItem> item;
    if (k % 20 == 0)
      item = std::make_unique<TmyFolderItem>(&Owner.Status);
    else
      item = std::make_unique<TmyKestrineItem>(&Owner.Status);
    const QString title = QString("Entry number %1").arg(k);
    item->Title = title;
    const int index = Owner.Document.Outline1.Add(0, title, std::move(item));
    if (k % 20 != 0) Owner.Document.Outline1.LevelPlusOne(index);
  }
  for (int k = 1; k <= Owner.Document.Outline1.ItemCount(); k += 20) Owner.Document.Outline1.Expand(k);
}

template <typename TStep>
double MedianMs(int Runs, TStep&& Step) {
  std::vector<double> times;
  QElapsedTimer timer;
  for (int i = 0; i < Runs; ++i) {
    timer.start();
    Step(i);
    times.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Measure(int Lines) {
  TOutlineOwner owner;
  Build(owner, Lines);
  TOutlineControl control(&owner, nullptr);
  control.SetItemHeight(16);
  control.resize(400, 600);
  control.show();
  QCoreApplication::processEvents();
  const double repaint = MedianMs(200, [&](int) { control.viewport()->repaint(); });
  QScrollBar* bar = control.verticalScrollBar();
  const double scroll = MedianMs(200, [&](int i) {
    bar->setValue(i % std::max(1, bar->maximum()));
    control.viewport()->repaint();
  });
  std::printf("%6d lines: repaint %.3f ms, scroll one row %.3f ms\n", Lines, repaint, scroll);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  QTemporaryDir home;
  qputenv("PAGEMOLE_HOME", home.path().toLocal8Bit());
  CacheDir = DefaultCacheDir();
  EnsureCacheIndex();
  Cache = new TmyCache();
  Measure(100);
  Measure(n);
  delete Cache;
  return 0;
}
