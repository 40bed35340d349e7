// Times the word diff of the changes view on large pages: 50,000 words against 50,000 with a change
// every hundred words (some replaced, some inserted, some deleted), the same with every word changed,
// and one 50,000-character word against another.
// Usage: worddiff_bench [runs]   (default 11; prints the median of each case in milliseconds)
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "compare/worddiff.h"

namespace {

double MedianMs(const QString& Old, const QString& New, int Runs, size_t* Regions) {
  std::vector<double> times;
  for (int run = 0; run < Runs; ++run) {
    QElapsedTimer timer;
    timer.start();
    *Regions = WordDiff(Old, New).Regions.size();
    times.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

QString Word(int K) {
  static const char* const Words[] = {"the", "page", "watcher", "news", "of", "today", "and", "more"};
  return QString::fromLatin1(Words[K % 8]) + QString::number(K % 97);
}

void Report(const char* Name, const QString& Old, const QString& New, int Runs) {
  size_t regions = 0;
  const double ms = MedianMs(Old, New, Runs, &regions);
  std::printf("%-8s %10.3f ms  %zu changes\n", Name, ms, regions);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  QString page, spread, every;
  for (int k = 0; k < 50000; ++k) {
    const QString word = Word(k) + (k % 12 == 11 ? QStringLiteral("\n") : QStringLiteral(" "));
    page += word;
    every += QStringLiteral("x") + word;
    switch (k % 300) {
      case 0:
        spread += QStringLiteral("changed ") + word;
        break;
      case 100:
        break;
      case 200:
        spread += QStringLiteral("replaced ");
        break;
      default:
        spread += word;
    }
  }
  Report("spread", page, spread, runs);
  Report("every", page, every, runs);
  Report("oneword", QString(50000, QLatin1Char('a')), QString(50000, QLatin1Char('b')), runs);
}
