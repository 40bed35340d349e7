#!/usr/bin/env bash
# Retrieve all against nginx on 127.0.0.1, ours against curl, five runs each at N = 100 and 1000, and the
# CPU used while idle with 1000 items and automatic retrieval on. IDLE_SECONDS (default 60) sets the
# idle window. Ours stores every page in a fresh cache, once on disk and once on /dev/shm, since curl
# writes nothing and creating a thousand files costs what the file system makes it cost.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nginx-light curl
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j 4 --target retrieve_all_bench >/dev/null
driver=build-bench/bench/retrieve_all/retrieve_all_bench

work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 - "$work/www" 1000 <<'PY'
import os, random, sys
root, n = sys.argv[1], int(sys.argv[2])
os.makedirs(root, exist_ok=True)
rng = random.Random(1996)
for i in range(1, n + 1):
    size = rng.randint(2 * 1024, 40 * 1024)
    line = "<p>page %d, a line of text to fill it up with.</p>\n" % i
    with open(os.path.join(root, "p%d.html" % i), "w") as f:
        f.write((line * (size // len(line) + 1))[:size])
PY
cat >"$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
  }
}
CONF
chmod -R a+rX "$work"
"$nginx_bin" -c "$work/nginx.conf" -p "$work"
trap 'kill "$(cat "$work/nginx.pid")" 2>/dev/null; rm -rf "$work"' EXIT
base="http://127.0.0.1:$port"

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
for n in 100 1000; do
  ours=()
  ours_tmpfs=()
  theirs=()
  urls="$work/urls$n"
  for i in $(seq 1 "$n"); do echo "url = \"$base/p$i.html\""; echo "output = \"/dev/null\""; done >"$urls"
  for run in 1 2 3 4 5; do
    ours+=("$(TMPDIR="$work" QT_QPA_PLATFORM=offscreen "$driver" retrieve "$base" "$n")")
    ours_tmpfs+=("$(TMPDIR=/dev/shm QT_QPA_PLATFORM=offscreen "$driver" retrieve "$base" "$n")")
    start=$(date +%s%N)
    curl -s -S --no-progress-meter --http1.0 --parallel --parallel-max 10 -K "$urls"
    theirs+=("$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN {printf "%.3f", (b - a) / 1e9}')")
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
