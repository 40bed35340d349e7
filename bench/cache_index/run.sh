#!/usr/bin/env bash
# Builds the cache index benchmark in release mode and runs it five times at 100,000 index lines.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)" --target cache_index_bench >/dev/null
for run in 1 2 3 4 5; do
  echo "run $run"
  QT_QPA_PLATFORM=offscreen build-bench/bench/cache_index/cache_index_bench "${1:-100000}"
done
