#!/usr/bin/env bash
# Builds the program and starts it; arguments go to the program (for instance: updateall).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
exec build/pagemole "$@"
