#!/usr/bin/env bash
# Retrieve all over TLS: 1000 https pages from nginx on 127.0.0.1 with a certificate of a test authority
# made here, ours against curl over the same TLS, five runs each; ours also with conditional requests on
# (a fresh cache holds no copy, so it asks as curl does). Kept apart from run.sh, which times plain http.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/retrieve_all/common.sh
bench_need nginx nginx-light curl curl openssl openssl
n=${N:-1000}

bench_build retrieve_all_bench
driver=$PWD/build-bench/bench/retrieve_all/retrieve_all_bench

work=$(mktemp -d)
port=$(bench_free_port)
bench_pages "$work/www" "$n"
(
  cd "$work"
  key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
  openssl req -x509 $key -keyout ca.key -out ca.pem -subj "/CN=Bench CA" -days 2 \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
  openssl req $key -keyout server.key -out server.csr -subj /CN=localhost
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial 2 -out server.pem -days 2 \
    -extfile server.ext
) >/dev/null 2>&1
bench_nginx "$work" "listen 127.0.0.1:$port ssl; ssl_certificate $work/server.pem;
  ssl_certificate_key $work/server.key; ssl_protocols TLSv1.2 TLSv1.3; root $work/www;"
base="https://localhost:$port"

urls="$work/urls"
for i in $(seq 1 "$n"); do echo "url = \"$base/p$i.html\""; echo "output = \"/dev/null\""; done >"$urls"
ours=()
ours_conditional=()
theirs=()
for run in 1 2 3 4 5; do
  ours+=("$(TMPDIR="$work" PAGEMOLE_BENCH_CAFILE="$work/ca.pem" "$driver" retrieve "$base" "$n")")
  ours_conditional+=("$(TMPDIR="$work" PAGEMOLE_BENCH_CAFILE="$work/ca.pem" PAGEMOLE_BENCH_CONDITIONAL=1 \
    "$driver" retrieve "$base" "$n")")
  theirs+=("$(seconds curl -s -S --no-progress-meter --http1.0 --parallel --parallel-max 10 --cacert "$work/ca.pem" -K "$urls")")
done
m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_conditional=$(printf '%s\n' "${ours_conditional[@]}" | median)
m_theirs=$(printf '%s\n' "${theirs[@]}" | median)
echo "https N=$n  ours, ConditionalRequests 0: ${ours[*]}  median $m_ours s"
echo "https N=$n  ours, ConditionalRequests 1: ${ours_conditional[*]}  median $m_conditional s"
echo "https N=$n  curl: ${theirs[*]}  median $m_theirs s"
echo "https N=$n  ratio ours/curl: $(awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN {printf "%.2f", a / b}')" \
  "(conditional $(awk -v a="$m_conditional" -v b="$m_theirs" 'BEGIN {printf "%.2f", a / b}'))"
