#!/usr/bin/env bash
# A second retrieve all of N pages (default 1000) from nginx on 127.0.0.1, compared by bytes (CompareMode 0)
# and by the text a reader sees (CompareMode 1, dates and times excused): five runs each with nothing
# changed since the first retrieval, and five with every page changed (each page shows the server's clock
# in milliseconds, through server-side includes). Prints each run, the medians and text mode over bytes mode.
set -euo pipefail
cd "$(dirname "$0")/../.."
n=${1:-1000}
source bench/retrieve_all/common.sh
bench_need nginx nginx-light
bench_build retrieve_all_bench
driver=build-bench/bench/retrieve_all/retrieve_all_bench

work=$(mktemp -d)
port=$(bench_free_port)
python3 - "$work" "$n" <<'PY'
import os, random, sys
work, n = sys.argv[1], int(sys.argv[2])
rng = random.Random(1996)
for kind, stamp in (("same", ""), ("changing", '<!--#echo var="msec" -->')):
    root = os.path.join(work, kind)
    os.makedirs(root)
    for i in range(1, n + 1):
        size = rng.randint(2 * 1024, 40 * 1024)
        head = ('<html lang="en"><head><title>Page %d</title><script>var a = 1;</script></head><body>'
                '<p>Served at %s by the test server.</p>' % (i, stamp))
        line = ('<p>Page %d: the council met on <time>10:14</time> and talked about '
                '<a href="/story/%d?utm_source=x">the bridge</a>.</p>\n' % (i, i))
        with open(os.path.join(root, "p%d.html" % i), "w") as f:
            f.write(head + (line * (size // len(line) + 1))[:size] + "</body></html>")
PY
chmod -R a+rX "$work"
bench_nginx "$work" "listen 127.0.0.1:$port; root $work; ssi on;"

for kind in same changing; do
  medians=()
  for mode in 0 1; do
    runs=()
    for run in 1 2 3 4 5; do
      runs+=("$(TMPDIR=/dev/shm QT_QPA_PLATFORM=offscreen "$driver" again "http://127.0.0.1:$port/$kind" "$n" "$mode")")
    done
    medians+=("$(printf '%s\n' "${runs[@]}" | median)")
    echo "N=$n pages $kind, CompareMode $mode: ${runs[*]}  median ${medians[-1]} s"
  done
  awk -v b="${medians[0]}" -v t="${medians[1]}" -v k="$kind" 'BEGIN {printf "pages %s: text mode %.2f x bytes mode\n", k, t / b}'
done
