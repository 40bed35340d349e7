#!/usr/bin/env bash
# Builds the documents benchmark in release mode, runs it five times at 10,000 and at 100,000 items, and
# prints each phase's median and the ratio of the two sizes (linear growth gives about 10).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target documents_bench >/dev/null
runs=${RUNS:-5}
for size in 10000 100000; do
  for run in $(seq "$runs"); do
    QT_QPA_PLATFORM=offscreen build-bench/bench/documents/documents_bench "$size" | sed "s/^/$size /"
  done
done | awk '
  { times[$1 " " $2] = times[$1 " " $2] " " $3; phases[$2] = 1 }
  function median(list,   values, count, i, j, swap) {
    count = split(list, values, " ")
    for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j)
      if (values[j] + 0 < values[i] + 0) { swap = values[i]; values[i] = values[j]; values[j] = swap }
    return values[int((count + 1) / 2)]
  }
  END {
    printf "%-8s %12s %12s %8s\n", "phase", "10000 (ms)", "100000 (ms)", "ratio"
    split("write read export import", order, " ")
    for (k = 1; k <= 4; ++k) {
      small = median(times["10000 " order[k]]); large = median(times["100000 " order[k]])
      printf "%-8s %12.1f %12.1f %8.1f\n", order[k], small, large, large / small
    }
  }'
