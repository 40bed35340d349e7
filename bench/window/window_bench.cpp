// The main window itself, on the display the run gives it (Xvfb in run.sh):
//   window_bench retrieve BASE_URL N shown|minimized   prints the seconds of a retrieve all over N page
//                                                      items with the window shown or minimized
//   window_bench open N                                prints the milliseconds from reading a document
//                                                      of N items, every copy cached, to the outline's
//                                                      first paint after it, and the heap bytes each
//                                                      item holds beyond its copy
// BASE_URL/p<i>.html for i = 1..N are the pages.
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "benchhome.h"
#include "cachedoutline.h"
#include "documents/outlinefiles.h"
#include "mainwindow/mainform.h"
#include "mainwindow/outlinecontrol.h"
#include "model/kestitem.h"

namespace {

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Notes the time and the heap in use when the watched widget has painted, and quits the event loop; the quit
// closes the window, which is not part of the time.
class TPaintWatch : public QObject {
 public:
  explicit TPaintWatch(const QElapsedTimer& Clock) : Clock(Clock) {}
  qint64 PaintedAt = -1;  // nanoseconds on Clock
  size_t HeapThen = 0;

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && PaintedAt < 0)
      QTimer::singleShot(0, qApp, [this] {
        PaintedAt = Clock.nsecsElapsed();
        HeapThen = HeapInUse();
        QCoreApplication::quit();
      });
    return QObject::eventFilter(Watched, Event);
  }

 private:
  const QElapsedTimer& Clock;
};

void Settle() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

double Retrieve(const QString& Base, int N, bool Shown) {
  TForm1 form;
  // Stop All is switched off exactly when the last retrieval has ended with nothing queued.
  QObject::connect(&form.Owner.Status, &TOutlineStatus::StopAllEnabledChanged, [](bool Enabled) {
    if (!Enabled) QCoreApplication::quit();
  });
  for (int i = 1; i <= N; ++i) {
    auto item = std::make_unique<TmyKestrineItem>(&form.Owner.Status);
    item->Path = Base + "/p" + QString::number(i) + ".html";
    const QString title = "Page " + QString::number(i);
    item->Title = title;
    form.Owner.Document.Outline1.Add(0, title, std::move(item));
  }
  if (Shown)
    form.show();
  else
    form.showMinimized();
  Settle();
  QElapsedTimer wall;
  wall.start();
  form.UpdateBtnClick();
  QApplication::exec();
  return static_cast<double>(wall.nsecsElapsed()) / 1e9;
}

struct TOpened {
  double Milliseconds = -1;
  double BytesPerItem = 0;
};

TOpened Open(int N, const QString& Document) {
  {
    TOutlineOwner owner;
    BuildCachedOutline(owner, N);
    if (!WriteDocument(&owner.Document, Document)) return {};
  }
  TForm1 form;
  form.show();
  Settle();
  QElapsedTimer wall;
  TPaintWatch watch(wall);
  form.OutlineControl->viewport()->installEventFilter(&watch);
  const size_t heapBefore = HeapInUse();
  wall.start();
  if (!ReadDocument(&form.Owner.Document, Document)) return {};
  QApplication::exec();
  TOpened opened;
  opened.Milliseconds = static_cast<double>(watch.PaintedAt) / 1e6;
  double copies = 0;
  for (int line = 1; line <= form.Owner.Document.Outline1.ItemCount(); ++line)
    copies += static_cast<double>(form.Owner.Document.Outline1.Data(line)->Data.capacity());
  opened.BytesPerItem = (static_cast<double>(watch.HeapThen - heapBefore) - copies) / N;
  return opened;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 3 || (args[1] == "retrieve" && args.size() < 5)) {
    std::fprintf(stderr, "usage: %s retrieve BASE_URL N shown|minimized | open N\n", argv[0]);
    return 2;
  }
  QTemporaryDir home;
  StartBenchHome(home);
  if (args[1] == "retrieve") {
    std::printf("%.3f\n", Retrieve(args[2], args[3].toInt(), args[4] == "shown"));
    return 0;
  }
  const TOpened opened = Open(args[2].toInt(), home.filePath("outline.pmo"));
  std::printf("%.3f %.0f\n", opened.Milliseconds, opened.BytesPerItem);
  return opened.Milliseconds < 0 ? 1 : 0;
}
