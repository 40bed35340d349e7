#!/usr/bin/env bash
# The main window on Xvfb: a retrieve all of N pages (default 1000) from nginx on 127.0.0.1 with the
# window shown and with it minimized (as in batch mode), alternated RUNS times (default 5); then opening a
# document of 10,000 and of 100,000 items, every copy cached, to the outline's first paint after it, with
# the heap bytes each item holds beyond its stored copy. Prints each median and the shown/minimized ratio.
set -euo pipefail
cd "$(dirname "$0")/../.."
n=${1:-1000}
runs=${RUNS:-5}
source bench/retrieve_all/common.sh
bench_need nginx nginx-light Xvfb xvfb
bench_build window_bench
driver=$PWD/build-bench/bench/window/window_bench

work=$(mktemp -d)
port=$(bench_free_port)
bench_pages "$work/www" "$n"
bench_nginx "$work" "listen 127.0.0.1:$port; root $work/www;"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; kill "$(cat "$work/nginx.pid")" 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb

shown=()
minimized=()
for run in $(seq 1 "$runs"); do
  shown+=("$(TMPDIR="$work" "$driver" retrieve "http://127.0.0.1:$port" "$n" shown)")
  minimized+=("$(TMPDIR="$work" "$driver" retrieve "http://127.0.0.1:$port" "$n" minimized)")
done
a=$(printf '%s\n' "${shown[@]}" | median)
b=$(printf '%s\n' "${minimized[@]}" | median)
printf 'retrieve all, N=%s: shown %s s  minimized %s s  shown/minimized %.2f\n' "$n" "$a" "$b" \
  "$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')"

for size in 10000 100000; do
  times=()
  bytes=()
  for run in $(seq 1 "$runs"); do
    read -r ms per_item <<<"$(TMPDIR="$work" "$driver" open "$size")"
    times+=("$ms")
    bytes+=("$per_item")
  done
  printf 'open %s cached items to a ready window: %s ms (runs: %s); %s bytes per item beyond its copy\n' \
    "$size" "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}" "$(printf '%s\n' "${bytes[@]}" | median)"
done
