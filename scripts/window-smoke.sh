#!/usr/bin/env bash
# Smoke test of the SDL2 backend in a real window: under a virtual X server, window_smoke opens
# a window and presents a known colour; a screenshot of the whole X display must show that colour
# inside the window. Usage: scripts/window-smoke.sh <build-dir>
set -euo pipefail
build=${1:?usage: scripts/window-smoke.sh <build-dir>}
program="$build/bin/window_smoke"
expected="33CC66" # red, green, blue of the colour window_smoke presents

[ -x "$program" ] || { echo "window-smoke: $program is not built" >&2; exit 1; }
for tool in xvfb-run xwd convert; do
  command -v "$tool" >/dev/null || { echo "window-smoke: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WORK="$work" PROGRAM="$program" EXPECTED="$expected"
# SDL and the X libraries keep allocations until the process ends.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Whatever the caller's environment says, this run needs the real backend and its own end.
unset ZR_HEADLESS ZR_SCREENSHOT ZR_DIALOG_SCRIPT
# The program runs until it is asked to end (a signal, as a desktop asks it); the stop time and
# its own end are only deadlines, far beyond a slow machine's start.
export ZR_STOP_AFTER_MS=120000 ZR_PRESENTED_REPORT="$work/presented"

# Inside the X server: start the program, wait until it says its colour is up and the window
# reports a presented frame, capture the display until it shows the colour (or the deadline
# passes), then ask the program to end and let it close its window.
xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  set -u
  "$PROGRAM" 150000 >"$WORK/out" 2>"$WORK/err" </dev/null &
  pid=$!
  deadline=$(( $(date +%s) + 90 ))
  until grep -q "^ready" "$WORK/out" 2>/dev/null && [ -s "$WORK/presented" ]; do
    kill -0 $pid 2>/dev/null && [ $(date +%s) -lt $deadline ] || break
    sleep 0.05
  done
  if ! grep -q "^ready" "$WORK/out" || [ ! -s "$WORK/presented" ]; then
    kill $pid 2>/dev/null; wait $pid 2>/dev/null
    exit 3
  fi
  read -r _ x y w h < <(grep "^ready" "$WORK/out")
  while :; do
    xwd -root -silent >"$WORK/screen.xwd"
    got=$(convert "xwd:$WORK/screen.xwd" -crop "1x1+$((x + w / 2))+$((y + h / 2))" -depth 8 txt:- |
          grep -o "#[0-9A-Fa-f]\{6\}" | head -1)
    [ "${got^^}" = "#$EXPECTED" ] && break
    kill -0 $pid 2>/dev/null && [ $(date +%s) -lt $deadline ] || break
    sleep 0.05
  done
  # Asked to end as a desktop asks it; still running a minute later, it is ended by force.
  kill -TERM $pid 2>/dev/null
  for _ in $(seq 1200); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  kill -KILL $pid 2>/dev/null
  wait $pid
  status=$?
  [ $status -eq 0 ] || exit 4
  exit 0
' </dev/null || {
  status=$?
  case $status in
    3) echo "window-smoke: the window did not come up" >&2 ;;
    4) echo "window-smoke: window_smoke did not end normally" >&2 ;;
    *) echo "window-smoke: the X server run failed (status $status)" >&2 ;;
  esac
  cat "$work/out" "$work/err" >&2 2>/dev/null || true
  exit 1
}

read -r _ x y w h < <(grep "^ready" "$work/out")
convert "xwd:$work/screen.xwd" "png:$work/screen.png"
fail=0
# The centre and points near each corner of the client area.
for point in "$((x + w / 2)) $((y + h / 2))" "$((x + 2)) $((y + 2))" "$((x + w - 3)) $((y + h - 3))"; do
  read -r px py <<<"$point"
  got=$(convert "$work/screen.png" -crop "1x1+$px+$py" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1)
  got=${got#\#}
  if [ "${got^^}" != "$expected" ]; then
    echo "window-smoke: pixel ($px, $py) is #$got, expected #$expected" >&2
    fail=1
  fi
done
grep -q "^done" "$work/out" || { echo "window-smoke: window_smoke did not close its window" >&2; fail=1; }
[ $fail -eq 0 ] || exit 1
echo "window-smoke: the window at ($x, $y), ${w} x ${h}, shows #$expected"
