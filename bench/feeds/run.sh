#!/usr/bin/env bash
# Builds the feed comparison benchmark in release mode and runs it on a feed of 10,000 entries and on one
# of 100.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target feeds_bench >/dev/null
build-bench/bench/feeds/feeds_bench 10000 "${1:-11}"
build-bench/bench/feeds/feeds_bench 100 "${2:-101}"
