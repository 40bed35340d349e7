#!/usr/bin/env bash
# Builds the outline benchmark in release mode and runs it five times at 10,000 lines.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target outline_bench >/dev/null
for run in 1 2 3 4 5; do
  echo "run $run"
  build-bench/bench/outline/outline_bench "${1:-10000}"
done
