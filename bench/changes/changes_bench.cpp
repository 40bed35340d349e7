// Times the comparison of two 50000-byte copies with time text ignored: an ordinary page whose last
// paragraph changed, and a page of digits after one blank that differs at every byte, where each
// difference lies in time text reaching far back and ahead.
// Usage: changes_bench [runs]   (default 21; prints the median of each case in milliseconds)
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "compare/changes.h"

namespace {

double MedianMs(const QByteArray& New, const QByteArray& Old, int Runs) {
  std::vector<double> times;
  for (int run = 0; run < Runs; ++run) {
    QElapsedTimer timer;
    timer.start();
    const TChange change = CompareCopies(New, Old, true, true);
    times.push_back(timer.nsecsElapsed() / 1e6);
    if (!change.Changed) std::printf("unexpectedly unchanged\n");
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

QByteArray Padded(const QByteArray& Head, char Fill, const QByteArray& Tail) {
  return Head + QByteArray(50000 - Head.size() - Tail.size(), Fill) + Tail;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const QByteArray head = "HTTP/1.0 200 OK\r\nDate: Mon, 16 Dec 1996 11:25:53 GMT\r\n\r\n ";
  std::printf("ordinary %10.3f ms\n",
              MedianMs(Padded(head, 'w', "<p>new</p>"), Padded(head, 'w', "<p>old</p>"), runs));
  std::printf("digits   %10.3f ms\n", MedianMs(Padded(head, '1', ""), Padded(head, '2', ""), runs));
}
