#!/usr/bin/env bash
# Installs whatever the build, the program and its tests need from Debian's packages, then configures and
# builds into the folder given (default: build). Runs apt-get only when a package is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true

packages=(cmake g++ make qt6-base-dev libgtest-dev fonts-liberation python3 chromium libssl-dev openssl
  ca-certificates dbus-daemon desktop-file-utils pkg-config libxml2-dev libpcre2-dev libdtl-dev
  zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B "$build_dir" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
