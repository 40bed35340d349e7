// The renderer on its own, in this process, against pages built by scripts on a local server:
//   render_bench pages BASE_URL N TABS
// renders BASE_URL/p1.html with the browser cold (its start included) and once more warm, then
// BASE_URL/p<i>.html for i = 1..N with TABS renders at once, and prints each figure on a line of its own:
// the cold and the warm page, the start-up cost (their difference), the median and 90th percentile of a
// page's time from asking to its copy (settling included), the whole run, and, over a second run of
// every page, the peak memory of the browser's processes together (proportional set size, so shared
// pages count once; and the plain sum of resident sizes), sampled every 50 ms.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/dialogs.h"
#include "app/settings.h"
#include "benchhome.h"
#include "browser/renderer.h"

namespace {

constexpr int SampleMs = 50;

struct TMemory {
  qint64 PssKb = 0;
  qint64 RssKb = 0;
  int Processes = 0;
};

qint64 FieldKb(const QByteArray& Text, const QByteArray& Name) {
  const qsizetype at = Text.indexOf("\n" + Name);
  if (at < 0) return 0;
  return Text.mid(at + Name.size() + 1).trimmed().split(' ').first().toLongLong();
}

QByteArray ReadProc(const QString& Name) {
  QFile file(Name);
  return file.open(QIODevice::ReadOnly) ? "\n" + file.readAll() : QByteArray();
}

// Every process of the browser's process group, which all its processes are in.
TMemory BrowserMemory(qint64 Group) {
  TMemory memory;
  if (Group <= 0) return memory;
  for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QByteArray stat = ReadProc("/proc/" + name + "/stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 3 || fields[2].toLongLong() != Group) continue;
    memory.PssKb += FieldKb(ReadProc("/proc/" + name + "/smaps_rollup"), "Pss:");
    memory.RssKb += FieldKb(ReadProc("/proc/" + name + "/status"), "VmRSS:");
    ++memory.Processes;
  }
  return memory;
}

// Renders one page and waits for it; the milliseconds it took, or -1 when it failed.
double RenderOne(TRenderer& Renderer, const QString& Address) {
  QElapsedTimer timer;
  timer.start();
  bool done = false, rendered = false;
  Renderer.Render({Address, {}}, [&](const TRenderResult& Result) {
    done = true;
    rendered = Result.Outcome == TRenderOutcome::Rendered && Result.Settled;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return rendered ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

double Percentile(std::vector<double> Values, double Fraction) {
  std::sort(Values.begin(), Values.end());
  return Values[size_t(Fraction * double(Values.size() - 1) + 0.5)];
}

struct TPass {
  std::vector<double> Pages;  // each page's milliseconds, from asking to its copy
  int Failed = 0;
  double Seconds = 0;
};

// Every page, Tabs at once as the renderer lets them.
TPass RenderAll(TRenderer& Renderer, const QString& Base, int N) {
  TPass pass;
  int next = 1, running = 0;
  QElapsedTimer whole;
  whole.start();
  std::function<void()> startMore = [&] {
    while (next <= N && Renderer.HasRoom()) {
      auto started = std::make_shared<QElapsedTimer>();
      started->start();
      ++running;
      Renderer.Render({Base + "/p" + QString::number(next++) + ".html", {}},
                      [&, started](const TRenderResult& Result) {
                        --running;
                        if (Result.Outcome == TRenderOutcome::Rendered && Result.Settled)
                          pass.Pages.push_back(double(started->nsecsElapsed()) / 1e6);
                        else
                          ++pass.Failed;
                        // Done comes before the tab is given back: the next starts from the event loop.
                        QTimer::singleShot(0, startMore);
                      });
    }
  };
  startMore();
  while (running > 0 || next <= N) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  pass.Seconds = double(whole.nsecsElapsed()) / 1e9;
  return pass;
}

int RenderPages(const QString& Base, int N, int Tabs) {
  Settings.RenderTabs = Tabs;
  TRenderer renderer;
  const double cold = RenderOne(renderer, Base + "/p1.html");
  const double warm = RenderOne(renderer, Base + "/p1.html");
  if (cold < 0 || warm < 0) {
    std::fprintf(stderr, "the first page did not render\n");
    return 1;
  }
  const TPass timed = RenderAll(renderer, Base, N);
  // Reading a process's memory map holds up its page faults, so the memory is looked at in a pass of its
  // own, whose times are not counted.
  TMemory peak;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    const TMemory now = BrowserMemory(renderer.BrowserProcessId());
    if (now.PssKb > peak.PssKb) peak = now;
  });
  sampler.start(SampleMs);
  const TPass sampled = RenderAll(renderer, Base, N);
  std::printf("cold first page: %.0f ms\n", cold);
  std::printf("warm page alone: %.0f ms\n", warm);
  std::printf("browser start-up: %.0f ms\n", cold - warm);
  std::printf("%d pages at %d tabs, browser warm: per page median %.0f ms, p90 %.0f ms; whole %.2f s\n",
              int(timed.Pages.size()), Tabs, Percentile(timed.Pages, 0.5), Percentile(timed.Pages, 0.9),
              timed.Seconds);
  std::printf("browser peak memory: %.0f MB proportional, %.0f MB resident summed, %d processes\n",
              double(peak.PssKb) / 1024, double(peak.RssKb) / 1024, peak.Processes);
  const int failed = timed.Failed + sampled.Failed;
  if (failed > 0) std::printf("not rendered or not settled: %d\n", failed);
  return failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 5 || args[1] != "pages") {
    std::fprintf(stderr, "usage: %s pages BASE_URL N TABS\n", argv[0]);
    return 2;
  }
  InstallDialogs(std::make_unique<TConsoleDialogs>());
  QTemporaryDir home;
  StartBenchHome(home);
  return RenderPages(args[2], args[3].toInt(), args[4].toInt());
}
