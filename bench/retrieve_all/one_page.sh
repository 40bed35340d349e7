#!/usr/bin/env bash
# What the whole program costs around the work: "updateall" of a one-page outline whose page has not
# changed, from nginx on 127.0.0.1, against curl fetching the same page. The two run in turn, RUNS times
# each (default 21, as a run takes milliseconds); medians, the ratio and both peak resident memories
# (from wait4) are printed. PROGRAM names another build of the program to measure.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${RUNS:-21}
source bench/retrieve_all/common.sh
bench_need curl curl nginx nginx-light
bench_build retrieve_all_bench pagemole
driver=$PWD/build-bench/bench/retrieve_all/retrieve_all_bench
program=${PROGRAM:-$PWD/build-bench/pagemole}

work=$(mktemp -d)
port=$(bench_free_port)
bench_pages "$work/www" 1
bench_nginx "$work" "listen 127.0.0.1:$port; root $work/www;"
base="http://127.0.0.1:$port"
mkdir -p "$work/home"
PAGEMOLE_HOME="$work/home" QT_QPA_PLATFORM=offscreen "$driver" document "$base" 1
ours=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PAGEMOLE_HOME="$work/home" "$program" updateall)
theirs=(curl -s -S --no-progress-meter --http1.0 -o /dev/null "$base/p1.html")
# The first retrieval stores the page; every counted run finds it unchanged.
"${ours[@]}" >/dev/null 2>&1 || true

t_ours=() m_ours=() t_curl=() m_curl=()
for run in $(seq 1 "$runs"); do
  read -r t m < <(seconds_and_peak "${ours[@]}")
  t_ours+=("$t") m_ours+=("$m")
  read -r t m < <(seconds_and_peak "${theirs[@]}")
  t_curl+=("$t") m_curl+=("$m")
done
a=$(printf '%s\n' "${t_ours[@]}" | median)
b=$(printf '%s\n' "${t_curl[@]}" | median)
printf 'one page, %s runs: ours %6.3f s  curl %6.3f s  ours/curl %5.2f  peak ours %5.1f MB  curl %5.1f MB\n' \
  "$runs" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')" \
  "$(printf '%s\n' "${m_ours[@]}" | median)" "$(printf '%s\n' "${m_curl[@]}" | median)"
