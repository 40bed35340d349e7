#!/usr/bin/env bash
# Builds the history benchmark in release mode and runs its three cases: recording 100,000 changes of
# 1,000 pages, reading one page's history from a file of 1,000 pages with 500 changes each, and counting
# the words changed between ten copies of 2 MB, as the history view's worker does.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target history_bench >/dev/null
build-bench/bench/history/history_bench append 100000 1000
build-bench/bench/history/history_bench read 1000 "${1:-11}"
build-bench/bench/history/history_bench count 10 2
