#!/usr/bin/env bash
# Installs what is missing, builds the release build and plays the demo application.
# Without a display (or with ZR_HEADLESS=1) it runs headless for a few seconds of virtual time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZR_TESTS=OFF -DZR_BENCH=OFF >/dev/null
cmake --build build
if [ -z "${DISPLAY:-}" ]; then
  export ZR_HEADLESS=1
  export ZR_STOP_AFTER_MS="${ZR_STOP_AFTER_MS:-5000}"
fi
app=()
[ -f build/bin/demo.pkd ] && app=(build/bin/demo.pkd)
exec build/bin/player "${app[@]}"
