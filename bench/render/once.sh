#!/usr/bin/env bash
# One whole run, as the benchmark times it:
#   once.sh ours HOME0 TABS       the program's retrieve all in batch mode ("updateall") on a fresh copy of
#                                 HOME0, every page rendered, TABS at once
#   once.sh dumpdom BASE N DIR    chromium --headless --dump-dom for each page in turn, on the profile DIR:
#                                 what a watcher that starts a browser for every check pays
set -euo pipefail
cd "$(dirname "$0")/../.."
case $1 in
  ours)
    home=$2.run
    # The browser's profile stays from run to run, as it does on a machine in use.
    [ ! -d "$home/render-profile" ] || mv "$home/render-profile" "$2.profile"
    rm -rf "$home"
    cp -a "$2" "$home"
    [ ! -d "$2.profile" ] || mv "$2.profile" "$home/render-profile"
    printf '[Render]\nPages=1\nTabs=%s\n' "$3" >>"$home/pagemole.ini"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PAGEMOLE_HOME="$home" build-bench/pagemole updateall \
      >/dev/null 2>&1
    ;;
  dumpdom)
    sandbox=()
    # Chromium refuses to start as root with its sandbox on.
    [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
    for i in $(seq 1 "$3"); do
      chromium --headless "${sandbox[@]}" --user-data-dir="$4" --no-first-run --dump-dom "$2/p$i.html" \
        >/dev/null 2>&1
    done
    ;;
  *)
    echo "usage: $0 ours HOME0 TABS | dumpdom BASE N DIR" >&2
    exit 2
    ;;
esac
