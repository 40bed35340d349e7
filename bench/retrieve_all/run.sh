#!/usr/bin/env bash
# Retrieve all against nginx on 127.0.0.1, ours against curl, five runs each at N = 100 and 1000, and the
# CPU used while idle with 1000 items and automatic retrieval on. IDLE_SECONDS (default 60) sets the
# idle window. Ours stores every page in a fresh cache, once on disk and once on /dev/shm, since curl
# writes nothing and creating a thousand files costs what the file system makes it cost.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/retrieve_all/common.sh
bench_need nginx nginx-light curl curl
bench_build retrieve_all_bench
driver=build-bench/bench/retrieve_all/retrieve_all_bench

work=$(mktemp -d)
port=$(bench_free_port)
bench_pages "$work/www" 1000
bench_nginx "$work" "listen 127.0.0.1:$port; root $work/www;"
base="http://127.0.0.1:$port"

for n in 100 1000; do
  ours=()
  ours_tmpfs=()
  theirs=()
  urls="$work/urls$n"
  for i in $(seq 1 "$n"); do echo "url = \"$base/p$i.html\""; echo "output = \"/dev/null\""; done >"$urls"
  for run in 1 2 3 4 5; do
    ours+=("$(TMPDIR="$work" QT_QPA_PLATFORM=offscreen "$driver" retrieve "$base" "$n")")
    ours_tmpfs+=("$(TMPDIR=/dev/shm QT_QPA_PLATFORM=offscreen "$driver" retrieve "$base" "$n")")
    theirs+=("$(seconds curl -s -S --no-progress-meter --http1.0 --parallel --parallel-max 10 -K "$urls")")
  done
  m_ours=$(printf '%s\n' "${ours[@]}" | median)
  m_tmpfs=$(printf '%s\n' "${ours_tmpfs[@]}" | median)
  m_theirs=$(printf '%s\n' "${theirs[@]}" | median)
  echo "N=$n  ours, cache on disk: ${ours[*]}  median $m_ours s"
  echo "N=$n  ours, cache in memory (tmpfs): ${ours_tmpfs[*]}  median $m_tmpfs s"
  echo "N=$n  curl: ${theirs[*]}  median $m_theirs s"
  echo "N=$n  ratio ours/curl: disk $(awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN {printf "%.2f", a / b}')," \
    "tmpfs $(awk -v a="$m_tmpfs" -v b="$m_theirs" 'BEGIN {printf "%.2f", a / b}')"
done
seconds=${IDLE_SECONDS:-60}
echo "idle, 1000 items, automatic retrieval on, ${seconds} s: $(QT_QPA_PLATFORM=offscreen "$driver" idle 1000 "$seconds") % of one core"
