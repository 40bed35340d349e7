#!/usr/bin/env bash
# The whole program in batch mode ("updateall") against nginx on 127.0.0.1, next to curl (HTTP/1.0, ten
# at a time, nothing stored) and urlwatch (which stores and compares, as we do), at N pages of 2-40 KB:
# the first run with an empty cache, a run in which nothing changed, and one in which every page changed.
# The commands run in turn, RUNS times each (default 5); medians, ratios and our peak resident memory (from
# wait4) are printed. N defaults to 1000. urlwatch runs up to 5,000 pages (it takes minutes beyond);
# URLWATCH=0 leaves it out. PROGRAM names another build of the program to measure.
# CACHE_ON=shm keeps our home and cache on /dev/shm, which shows what writing a thousand files costs on
# the disk: curl writes nothing. COMPARE_MODE=1 has us compare the text a reader sees, dates and times
# excused, instead of the bytes, and urlwatch the text its html2text filter makes.
set -euo pipefail
cd "$(dirname "$0")/../.."
n=${1:-1000}
runs=${RUNS:-5}
source bench/retrieve_all/common.sh
with_urlwatch=${URLWATCH:-1}
[ "$n" -gt 5000 ] && with_urlwatch=0
bench_need curl curl nginx nginx-light
[ "$with_urlwatch" = 1 ] && bench_need urlwatch urlwatch
bench_build retrieve_all_bench pagemole
driver=$PWD/build-bench/bench/retrieve_all/retrieve_all_bench
program=${PROGRAM:-$PWD/build-bench/pagemole}

work=$(mktemp -d)
port=$(bench_free_port)
# Every call writes the pages anew; a different mark makes every page differ from the last call's.
pages() { bench_pages "$work/www" "$n" "$1"; }
pages 0
bench_nginx "$work" "listen 127.0.0.1:$port; root $work/www;"
base="http://127.0.0.1:$port"

mkdir -p "$work/home0"
PAGEMOLE_HOME="$work/home0" QT_QPA_PLATFORM=offscreen "$driver" document "$base" "$n"
if [ "${COMPARE_MODE:-0}" != 0 ]; then
  sed -i "s/^\[Retrieve\]\$/[Retrieve]\nCompareMode=$COMPARE_MODE\nIgnoreDates=1/" "$work/home0/pagemole.ini"
fi
for i in $(seq 1 "$n"); do echo "url = \"$base/p$i.html\""; echo "output = \"/dev/null\""; done >"$work/curl.txt"
# In text mode urlwatch compares the text too, as html2text makes it.
uw_filter=""
if [ "${COMPARE_MODE:-0}" != 0 ]; then
  uw_filter="filter: html2text"
  [ "$with_urlwatch" = 1 ] && bench_need html2markdown.py3 python3-html2text
fi
for i in $(seq 1 "$n"); do echo "url: $base/p$i.html"; echo "$uw_filter"; echo "---"; done >"$work/urls.yaml"

homes=$work
if [ "${CACHE_ON:-}" = shm ]; then
  homes=$(mktemp -d /dev/shm/pagemole-bench.XXXXXX)
  bench_also_remove=$homes
fi
ours() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PAGEMOLE_HOME="$1" "$program" updateall; }
theirs() {
  [ "$with_urlwatch" = 1 ] || return 0
  urlwatch --urls "$work/urls.yaml" --config "$work/urlwatch.yaml" --cache "$1"
}
fresh() { rm -rf "$homes/home" "$work/uw.db"; cp -a "$work/home0" "$homes/home"; }
report() {
  local name=$1 a b c m
  a=$(printf '%s\n' "${t_ours[@]}" | median)
  m=$(printf '%s\n' "${m_ours[@]}" | median)
  b=$(printf '%s\n' "${t_curl[@]}" | median)
  c=$(printf '%s\n' "${t_uw[@]}" | median)
  printf 'N=%s %-10s ours %6.3f s  curl %6.3f s  ours/curl %5.2f' \
    "$n" "$name" "$a" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN {print a / b}')"
  # Without urlwatch its column would only time the shell's return.
  if [ "$with_urlwatch" = 1 ]; then
    printf '  urlwatch %7.3f s  ours/urlwatch %5.3f' "$c" "$(awk -v a="$a" -v c="$c" 'BEGIN {print a / c}')"
  fi
  printf '  ours peak %6.1f MB\n' "$m"
}

for case in first unchanged changed; do
  t_ours=()
  t_curl=()
  t_uw=()
  m_ours=()
  mark=0
  for run in $(seq 1 "$runs"); do
    fresh
    if [ "$case" != first ]; then
      ours "$homes/home" >/dev/null 2>&1 || true
      theirs "$work/uw.db" >/dev/null 2>&1 || true
    fi
    if [ "$case" = changed ]; then
      mark=$((mark + 1))
      pages "$mark"
    fi
    read -r t m < <(seconds_and_peak env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
      PAGEMOLE_HOME="$homes/home" "$program" updateall)
    t_ours+=("$t")
    m_ours+=("$m")
    t_curl+=("$(seconds curl -s -S --no-progress-meter --http1.0 --parallel --parallel-max 10 -K "$work/curl.txt")")
    t_uw+=("$(seconds theirs "$work/uw.db")")
    [ "$case" = changed ] && pages 0
  done
  report "$case"
done
