#!/usr/bin/env bash
# Pages built by scripts, rendered: N pages (default 200) served on 127.0.0.1 by nginx (python when nginx
# cannot be had), half building their text from data in the page, half fetching it as JSON. First the
# renderer alone in this machine's one browser (the page's time with the browser warm, its start-up cost
# and its peak memory); then the whole program's retrieve all in batch mode with every page rendered at 4
# and 8 tabs (MaxRetrievalLevel and MaxPerHost 10) against chromium --headless --dump-dom per page in
# turn, RUNS runs each (default 5), in turn, with the medians and the ratio to the loop.
set -euo pipefail
cd "$(dirname "$0")/../.."
n=${N:-200}
runs=${RUNS:-5}
source bench/retrieve_all/common.sh
source bench/render/common.sh
bench_need chromium chromium
bench_build render_bench retrieve_all_bench pagemole

work=$(mktemp -d)
port=$(bench_free_port)
render_pages "$work/www" "$n"
render_serve "$work" "$work/www" "$port"
base="http://127.0.0.1:$port"

QT_QPA_PLATFORM=offscreen build-bench/bench/render/render_bench pages "$base" "$n" 4

mkdir -p "$work/home0"
PAGEMOLE_HOME="$work/home0" QT_QPA_PLATFORM=offscreen build-bench/bench/retrieve_all/retrieve_all_bench \
  document "$base" "$n"
t_four=()
t_eight=()
t_loop=()
for run in $(seq 1 "$runs"); do
  t_four+=("$(seconds bash bench/render/once.sh ours "$work/home0" 4)")
  t_eight+=("$(seconds bash bench/render/once.sh ours "$work/home0" 8)")
  t_loop+=("$(seconds bash bench/render/once.sh dumpdom "$base" "$n" "$work/dump-profile")")
done
four=$(printf '%s\n' "${t_four[@]}" | median)
eight=$(printf '%s\n' "${t_eight[@]}" | median)
loop=$(printf '%s\n' "${t_loop[@]}" | median)
# Every rendered copy holds the text its scripts wrote.
loading=$(grep -l '>loading<' "$work"/home0.run/pm_cache/*.cac 2>/dev/null | wc -l || true)
echo "N=$n  ours, 4 tabs: ${t_four[*]}  median $four s"
echo "N=$n  ours, 8 tabs: ${t_eight[*]}  median $eight s"
echo "N=$n  dump-dom loop: ${t_loop[*]}  median $loop s"
echo "N=$n  ours/loop: 4 tabs $(awk -v a="$four" -v b="$loop" 'BEGIN {printf "%.3f", a / b}')," \
  "8 tabs $(awk -v a="$eight" -v b="$loop" 'BEGIN {printf "%.3f", a / b}');" \
  "copies still saying loading: $loading of $(ls "$work"/home0.run/pm_cache/*.cac | wc -l)"
