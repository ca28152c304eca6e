#!/usr/bin/env bash
# The frame pacing figures of a real window: bench_frame_pacing under a virtual X server with the
# SDL2 backend. Usage: bench/frames/pacing.sh <build-dir> (a release build gives the real figures).
set -euo pipefail
build=${1:?usage: bench/frames/pacing.sh <build-dir>}
program="$build/bin/bench_frame_pacing"
[ -x "$program" ] || { echo "pacing: $program is not built" >&2; exit 1; }
unset ZR_HEADLESS ZR_STOP_AFTER_MS ZR_SCREENSHOT
# SDL and the X libraries keep allocations until the process ends.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec xvfb-run -a -s "-screen 0 800x600x24" "$program"
