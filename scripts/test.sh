#!/usr/bin/env bash
# Builds everything and runs every test. Extra arguments go to cmake's configure step, so
# `scripts/test.sh build-asan -DPAGEMOLE_SANITIZE=ON` runs the same tests under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
scripts/setup.sh "$build_dir" "$@"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
