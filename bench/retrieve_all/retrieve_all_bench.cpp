// Retrieve all over N page items against a local HTTP server, or sit idle with automatic retrieval on.
//   retrieve_all_bench retrieve BASE_URL N   prints the seconds from retrieve all to the last copy stored
//   retrieve_all_bench again BASE_URL N MODE  retrieves all once untimed, then prints the seconds of a
//                                             second retrieve all compared in CompareMode MODE, dates
//                                             and times excused
//   retrieve_all_bench idle N SECONDS         prints the CPU used while idle, in percent of one core
//   retrieve_all_bench document BASE_URL N    writes into $PAGEMOLE_HOME the settings, cache index and
//                                             start-up document for the real program's "updateall"
// BASE_URL/p<i>.html for i = 1..N are the pages. PAGEMOLE_BENCH_CAFILE names the roots of an https
// server's test authority; PAGEMOLE_BENCH_CONDITIONAL=1 asks conditionally (curl does not, so 0 by default).
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/clock.h"
#include "app/dialogs.h"
#include "app/settings.h"
#include "benchhome.h"
#include "cache/cacheindex.h"
#include "documents/outlinefiles.h"
#include "model/kestitem.h"
#include "outline/outlineowner.h"
#include "retrieval/schedulr.h"

namespace {

class TBenchOwner : public TOutlineOwner {
 public:
  TBenchOwner() {
    // Stop All is switched off exactly when the last retrieval has ended with nothing queued.
    QObject::connect(&Status, &TOutlineStatus::StopAllEnabledChanged, [this](bool Enabled) {
      if (!Enabled && !Done) {
        Done = true;
        QCoreApplication::quit();
      }
    });
  }
  bool Done = false;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void AddPages(TBenchOwner& Owner, const QString& Base, int N) {
  for (int i = 1; i <= N; ++i) {
    auto item = std::make_unique<TmyKestrineItem>(&Owner.Status);
    item->Path = Base + "/p" + QString::number(i) + ".html";
    item->LastRetrieved = Clock().Now();
    Owner.Document.Outline1.Add(0, QStringLiteral("Page"), std::move(item));
  }
}

// The program's own start-up then reads what it would read on a machine set up by hand: MaxRetrievalLevel
// 10 as in the in-process runs, the browser a program that does nothing.
int WriteBatchHome(const QString& Base, int N) {
  NewStampID();
  CacheDir = DefaultCacheDir();
  QDir().mkpath(CacheDir);
  EnsureCacheIndex();
  Cache = new TmyCache();
  const QString document = QDir(qEnvironmentVariable("PAGEMOLE_HOME")).filePath("start.pmo");
  bool written = false;
  {
    TBenchOwner owner;
    for (int i = 1; i <= N; ++i) {
      auto item = std::make_unique<TmyKestrineItem>(&owner.Status);
      DrawCacheID(item.get());
      const QString title = "Page " + QString::number(i);
      item->Title = title;
      item->Path = Base + "/p" + QString::number(i) + ".html";
      owner.Document.Outline1.Add(0, title, std::move(item));
    }
    written = WriteDocument(&owner.Document, document);
  }
  delete Cache;
  Cache = nullptr;
  QFile settings(SettingsFileName());
  if (!written || !settings.open(QIODevice::WriteOnly)) return 1;
  settings.write(("[Registration]\nAlreadySetup=1\nLastInstalled=" + ProgramVersionTag +
                  "\nStampID=" + StampID +
                  "\n[Retrieve]\nMaxRetrievalLevel=10\nMaxPerHost=10\nConditionalRequests=0\n"
                  "[Browser]\nBrowserPath=/usr/bin/true\n[Startup]\nLoadPath=" +
                  document + "\n")
                     .toUtf8());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: %s retrieve BASE_URL N | idle N SECONDS\n", argv[0]);
    return 2;
  }
  InstallDialogs(std::make_unique<TConsoleDialogs>());
  if (args[1] == "document") return WriteBatchHome(args[2], args[3].toInt());
  QTemporaryDir home;
  StartBenchHome(home);
  Settings.ConditionalRequests = qEnvironmentVariableIntValue("PAGEMOLE_BENCH_CONDITIONAL") == 1;
  Settings.CAFile = qEnvironmentVariable("PAGEMOLE_BENCH_CAFILE");
  int result = 0;
  {
    TBenchOwner owner;
    owner.Retrieval.CreateScheduler();
    if (args[1] == "retrieve" || args[1] == "again") {
      AddPages(owner, args[2], args[3].toInt());
      if (args[1] == "again") {
        owner.Retrieval.RetrieveAll();
        app.exec();
        owner.Done = false;
        Settings.CompareMode = static_cast<qint16>(args.value(4).toInt());
        Settings.IgnoreDates = 1;
      }
      QElapsedTimer wall;
      wall.start();
      owner.Retrieval.RetrieveAll();
      app.exec();
      std::printf("%.3f\n", static_cast<double>(wall.nsecsElapsed()) / 1e9);
      for (int line = 1; line <= owner.Document.Outline1.ItemCount(); ++line)
        if (owner.Document.Outline1.Data(line)->Outcome() != TRetrievalOutcome::NoFailure ||
            owner.Document.Outline1.Data(line)->DataSize == 0)
          result = 1;
    } else {
      // Nothing falls due: a day's interval, every page retrieved just now.
      Settings.TimeScale = 3;
      Settings.TimeUnit = 1;
      AddPages(owner, "http://127.0.0.1:1", args[2].toInt());
      owner.Retrieval.SetAutoRetrieval(true);
      const double seconds = args[3].toDouble();
      QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
      const double before = CpuSeconds();
      app.exec();
      std::printf("%.3f\n", (CpuSeconds() - before) / seconds * 100);
      if (owner.Retrieval.Scheduler->QueueCount() != 0) result = 1;
    }
  }
  delete Cache;
  return result;
}
