#pragma once
// The figures the in-process benchmarks print: the median of their rounds, in milliseconds.
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

inline double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

inline double Milliseconds(const QElapsedTimer& Timer) {
  return static_cast<double>(Timer.nsecsElapsed()) / 1e6;
}
