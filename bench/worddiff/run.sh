#!/usr/bin/env bash
# Builds the word-diff benchmark in release mode and runs it.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target worddiff_bench >/dev/null
build-bench/bench/worddiff/worddiff_bench "${1:-11}"
