# What the retrieve-all benchmarks share; sourced from the project's root by each script.

# Installs whichever of the named Debian packages' commands are missing (pairs of command and package).
bench_need() {
  local missing=()
  while [ $# -ge 2 ]; do
    command -v "$1" >/dev/null || [ -x "/usr/sbin/$1" ] || missing+=("$2")
    shift 2
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Builds the named targets in release mode into build-bench.
bench_build() {
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-bench -j 4 --target "$@" >/dev/null
}

bench_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# N pages p1.html .. pN.html of 2-40 KB in ROOT, the same sizes at every call; MARK goes into every line,
# so a different mark makes every page differ.
bench_pages() {
  python3 - "$1" "$2" "${3:-}" <<'PY'
import os, random, sys
root, n, mark = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.makedirs(root, exist_ok=True)
rng = random.Random(1996)
for i in range(1, n + 1):
    size = rng.randint(2 * 1024, 40 * 1024)
    line = "<p>page %d%s, a line of text to fill it up with.</p>\n" % (i, " (%s)" % mark if mark else "")
    with open(os.path.join(root, "p%d.html" % i), "w") as f:
        f.write((line * (size // len(line) + 1))[:size])
PY
  chmod -R a+rX "$1"
}

# Starts nginx in WORK with the given server block and stops it (and removes WORK, and any folder the
# script names later in bench_also_remove) when the script ends.
bench_nginx() {
  local work=$1 server=$2
  cat >"$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  server { $server }
}
CONF
  chmod a+rx "$work"
  "$(command -v nginx || echo /usr/sbin/nginx)" -c "$work/nginx.conf" -p "$work"
  # shellcheck disable=SC2064
  trap "kill \"\$(cat '$work/nginx.pid')\" 2>/dev/null; rm -rf '$work' \${bench_also_remove:-}" EXIT
}

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# The seconds a command takes and its peak resident memory in MB, as wait4 reports it, its output dropped.
seconds_and_peak() {
  python3 - "$@" <<'PY'
import os, subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, _, usage = os.wait4(child.pid, 0)
print("%.3f %.1f" % (time.monotonic() - start, usage.ru_maxrss / 1024))
PY
}

# The seconds a command takes, its output dropped.
seconds() {
  local start
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN {printf "%.3f", (b - a) / 1e9}'
}
