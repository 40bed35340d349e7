#!/usr/bin/env bash
# Whether this tree's text-mode comparison gives the same verdicts, places of change, texts, origins and
# noise on the benchmarks' pages as the tree at BASE (a commit; default the one before the text form was
# kept on disk): builds pagetext_verdicts in both (BASE's in build-bench-base) and compares their output
# byte for byte.
set -euo pipefail
cd "$(dirname "$0")/../.."
base=${1:-9355e4f}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# BASE's tree is unpacked once, so a second run rebuilds only the tool.
if [ "$(cat build-bench-base/commit 2>/dev/null)" != "$base" ]; then
  rm -rf build-bench-base
  mkdir -p build-bench-base/src
  git archive "$base" | tar -x -C build-bench-base/src
  echo "$base" >build-bench-base/commit
fi
cp bench/pagetext/verdicts.cpp bench/pagetext/newspage.h bench/pagetext/CMakeLists.txt build-bench-base/src/bench/pagetext/
cmake -S build-bench-base/src -B build-bench-base/build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench-base/build -j 8 --target pagetext_verdicts >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 8 --target pagetext_verdicts >/dev/null
build-bench-base/build/bench/pagetext/pagetext_verdicts >"$work/base.txt"
build-bench/bench/pagetext/pagetext_verdicts >"$work/now.txt"
if diff "$work/base.txt" "$work/now.txt"; then
  echo "the same on $(wc -l <"$work/now.txt") pairs of pages as at $base"
else
  echo "differs from $base" >&2
  exit 1
fi
