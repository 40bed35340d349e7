#!/usr/bin/env bash
# Builds the text-mode comparison benchmark in release mode and runs it on a 2 MB and a 20 KB page.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target pagetext_bench >/dev/null
build-bench/bench/pagetext/pagetext_bench 2048 "${1:-21}"
build-bench/bench/pagetext/pagetext_bench 20 "${2:-201}"
