#!/usr/bin/env bash
# Builds the text-mode comparison benchmark in release mode and runs it on a 2 MB page in UTF-8, in
# Windows-1252 and in ISO-8859-1, and on a 20 KB page.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target pagetext_bench >/dev/null
for charset in utf-8 windows-1252 iso-8859-1; do
  build-bench/bench/pagetext/pagetext_bench 2048 "${1:-21}" "$charset"
done
build-bench/bench/pagetext/pagetext_bench 20 "${2:-201}"
