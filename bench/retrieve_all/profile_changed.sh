#!/usr/bin/env bash
# Records where the time of a batch run goes in which every page changed: the real program's updateall
# over N pages (default 1000) on nginx at 127.0.0.1, under perf, after a first run that stored every page.
# COMPARE_MODE=1 compares the text a reader sees, dates and times excused. Prints perf's report of the
# libraries and functions that took the most time, children folded in and out.
set -euo pipefail
cd "$(dirname "$0")/../.."
n=${1:-1000}
source bench/retrieve_all/common.sh
bench_need curl curl nginx nginx-light perf linux-perf
bench_build retrieve_all_bench pagemole
driver=$PWD/build-bench/bench/retrieve_all/retrieve_all_bench
program=${PROGRAM:-$PWD/build-bench/pagemole}

work=$(mktemp -d)
port=$(bench_free_port)
bench_pages "$work/www" "$n" 0
bench_nginx "$work" "listen 127.0.0.1:$port; root $work/www;"
mkdir -p "$work/home"
PAGEMOLE_HOME="$work/home" QT_QPA_PLATFORM=offscreen "$driver" document "http://127.0.0.1:$port" "$n"
if [ "${COMPARE_MODE:-0}" != 0 ]; then
  sed -i "s/^\[Retrieve\]\$/[Retrieve]\nCompareMode=$COMPARE_MODE\nIgnoreDates=1/" "$work/home/pagemole.ini"
fi
ours() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PAGEMOLE_HOME="$work/home" "$@"; }
ours "$program" updateall >/dev/null 2>&1 || true
bench_pages "$work/www" "$n" 1
ours perf record -q -g -o "$work/perf.data" "$program" updateall >/dev/null 2>&1 || true
perf report -i "$work/perf.data" --no-children --sort dso --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -12
echo "--- by function"
perf report -i "$work/perf.data" --no-children --percent-limit 1 --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -40
echo "--- with children"
perf report -i "$work/perf.data" --children --percent-limit 4 --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -40
