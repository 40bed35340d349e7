// Times the record of changes and the history view's counting.
// Usage: history_bench append CHANGES PAGES   records CHANGES changes spread over PAGES pages
//        history_bench read PAGES [runs]       reads one page's history from PAGES pages of 500 changes
//        history_bench count COPIES MEGABYTES  counts the words changed between COPIES copies in turn
// Each prints what it did and how long it took, in milliseconds.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "benchhome.h"
#include "cache/history.h"
#include "compare/changestext.h"

namespace {

constexpr qint32 FirstId = 1000001;

void Append(int Changes, int Pages) {
  QElapsedTimer timer;
  timer.start();
  for (int k = 0; k < Changes; ++k) AppendHistory(FirstId + k % Pages, 45000.0 + k / 1440.0, 1000 + k);
  const double ms = timer.nsecsElapsed() / 1e6;
  std::printf("append %d changes of %d pages: %.1f ms, %.2f us a change, history.txt %lld bytes\n", Changes,
              Pages, ms, ms * 1000 / Changes, static_cast<long long>(QFileInfo(HistoryFileName()).size()));
}

void Read(int Pages, int Runs) {
  for (int k = 0; k < Pages * HistoryPerItem; ++k)
    AppendHistory(FirstId + k % Pages, 45000.0 + k / 1440.0, 1000 + k);
  std::vector<double> times;
  size_t lines = 0;
  for (int run = 0; run < Runs; ++run) {
    QElapsedTimer timer;
    timer.start();
    lines = ReadHistory(FirstId + run % Pages).size();
    times.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  std::printf("read one page's %zu changes of %lld bytes: median %.1f ms\n", lines,
              static_cast<long long>(QFileInfo(HistoryFileName()).size()), times[times.size() / 2]);
}

// Copies that differ in one word near the middle, as the pages of a history mostly do.
QByteArray Copy(int Number, int Megabytes) {
  QByteArray body;
  for (int k = 0; body.size() < Megabytes * 1000000; ++k)
    body += (k == 150000 ? "version" + QByteArray::number(Number) : "w" + QByteArray::number(k % 5000)) + ' ';
  return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body;
}

void Count(int Copies, int Megabytes) {
  std::vector<QByteArray> copies;
  for (int number = 0; number < Copies; ++number) copies.push_back(Copy(number + 1, Megabytes));
  QElapsedTimer timer;
  timer.start();
  qsizetype words = 0;
  QString newer = ComparedText(copies.back());
  for (int number = Copies - 2; number >= 0; --number) {
    QString older = ComparedText(copies[static_cast<size_t>(number)]);
    words += WordsChanged(older, newer);
    newer = std::move(older);
  }
  const double ms = timer.nsecsElapsed() / 1e6;
  std::printf("count %d pairs of %d MB copies: %.1f ms, %.1f ms a pair, %lld words\n", Copies - 1, Megabytes,
              ms, ms / (Copies - 1), static_cast<long long>(words));
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  StartBenchHome(home);
  const auto number = [&](int At, int Default) {
    return argc > At ? std::max(1, std::atoi(argv[At])) : Default;
  };
  const char* what = argc > 1 ? argv[1] : "";
  if (std::strcmp(what, "append") == 0) {
    Append(number(2, 100000), number(3, 1000));
  } else if (std::strcmp(what, "read") == 0) {
    Read(number(2, 1000), number(3, 11));
  } else if (std::strcmp(what, "count") == 0) {
    Count(number(2, 10), number(3, 2));
  } else {
    std::fprintf(stderr, "usage: history_bench append|read|count ...\n");
    return 2;
  }
  return 0;
}
