#!/usr/bin/env bash
# Builds the change-detection benchmark in release mode and runs it.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target changes_bench >/dev/null
build-bench/bench/changes/changes_bench "${1:-21}"
