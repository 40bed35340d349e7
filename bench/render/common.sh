# What the rendering benchmark's scripts share; sourced from the project's root after
# bench/retrieve_all/common.sh.

# N pages p1.html .. pN.html in ROOT whose text their scripts write: the odd ones build a table from data
# in the page once it has loaded, the even ones fetch theirs from p<i>.json.
render_pages() {
  python3 - "$1" "$2" <<'PY'
import json, os, sys
root, n = sys.argv[1], int(sys.argv[2])
os.makedirs(root, exist_ok=True)
head = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Page %d</title></head><body>"
show = ("function show(rows) { const t = document.getElementById('out'); t.textContent = '';"
        " for (const r of rows) { const tr = t.insertRow(); for (const v of r) tr.insertCell().textContent = v; } }")
for i in range(1, n + 1):
    rows = [["item %d.%d" % (i, k), "%.2f" % (k * 1.25 + i)] for k in range(40)]
    if i % 2:
        script = show + " addEventListener('load', () => show(%s));" % json.dumps(rows)
    else:
        script = show + " fetch('p%d.json').then(r => r.json()).then(j => show(j.rows));" % i
        with open(os.path.join(root, "p%d.json" % i), "w") as f:
            json.dump({"rows": rows}, f)
    with open(os.path.join(root, "p%d.html" % i), "w") as f:
        f.write(head % i + "<table id=\"out\"><tr><td>loading</td></tr></table><script>" + script +
                "</script></body></html>\n")
PY
  chmod -R a+rX "$1"
}

# Serves ROOT on 127.0.0.1:PORT with nginx when Debian's nginx-light is to be had, else with python, and
# stops it (and removes WORK) when the script ends.
render_serve() {
  local work=$1 root=$2 port=$3
  if bench_need nginx nginx-light 2>/dev/null && { command -v nginx >/dev/null || [ -x /usr/sbin/nginx ]; }; then
    bench_nginx "$work" "listen 127.0.0.1:$port; root $root; include /etc/nginx/mime.types;"
    echo "server: nginx"
  else
    (cd "$root" && exec python3 -m http.server --bind 127.0.0.1 "$port" >/dev/null 2>&1) &
    # shellcheck disable=SC2064
    trap "kill $! 2>/dev/null; rm -rf '$work'" EXIT
    until python3 -c "import socket; socket.create_connection(('127.0.0.1', $port)).close()" 2>/dev/null; do
      sleep 0.1
    done
    echo "server: python3 -m http.server"
  fi
}
