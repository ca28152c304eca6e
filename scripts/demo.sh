#!/usr/bin/env bash
# Installs what is missing, builds the release build and plays the demo application.
# Without a display (or with ZR_HEADLESS=1) it plays headless for a few seconds of virtual time,
# then says in one line where the screenshot of the last frame is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZR_TESTS=OFF -DZR_BENCH=OFF >/dev/null
cmake --build build
app=()
[ -f build/bin/demo.pkd ] && app=(build/bin/demo.pkd)
if [ -n "${DISPLAY:-}" ] && [ "${ZR_HEADLESS:-0}" != 1 ]; then
  exec build/bin/player "${app[@]}"
fi
export ZR_HEADLESS=1
export ZR_STOP_AFTER_MS="${ZR_STOP_AFTER_MS:-5000}"
if [ -z "${ZR_SCREENSHOT:-}" ]; then
  export ZR_SCREENSHOT="$PWD/build/demo-last-frame.png"
  rm -f "$ZR_SCREENSHOT" # the one of an earlier run says nothing of this one
fi
status=0
build/bin/player "${app[@]}" || status=$?
why="No display"
[ -n "${DISPLAY:-}" ] && why="Headless (ZR_HEADLESS=1)"
if [ -f "$ZR_SCREENSHOT" ]; then
  echo "$why: the demo played for ${ZR_STOP_AFTER_MS} ms without a window; its last frame is $ZR_SCREENSHOT"
else
  echo "$why: the demo played for ${ZR_STOP_AFTER_MS} ms without a window and left no screenshot (exit $status)"
fi
exit "$status"
