#!/usr/bin/env bash
# Builds a Release tree without sanitizers and runs every benchmark of bench/ several times, then
# prints one table: each figure with its target, the best of the runs and the median. It exits 1
# when a program failed (its own exit status), after the table.
# Usage: bench/run-all.sh [build-dir] [runs]   (defaults: build-bench, 3 runs)
# Set ZR_BENCH_ONLY to a space-separated list of program names (bench_blit ...) to run fewer.
# The frame pacing program needs a window and is left to bench/frames/pacing.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${1:-$source_dir/build-bench}
runs=${2:-3}
jobs=${ZR_BENCH_JOBS:-2}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# By default every program that bench/*/CMakeLists.txt adds, so that a new one cannot be left
# out; all of them run without a display (full screen draws on SDL's dummy driver) except the
# frame pacing program.
all_programs=$(sed -n 's/^ *zr_add_bench(\(bench_[A-Za-z0-9_]*\).*/\1/p' "$here"/*/CMakeLists.txt |
    grep -vx bench_frame_pacing | tr '\n' ' ')
programs=${ZR_BENCH_ONLY:-$all_programs}
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZR_SANITIZE=OFF "${launcher[@]}" >/dev/null
# The programs only (and what they link), not the tests.
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" -t $programs >/dev/null
log=$(mktemp)
out=$(mktemp)
trap 'rm -f "$log" "$out"' EXIT
failed=0
unset ZR_BENCH_SMOKE
export ZR_HEADLESS=1
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
# Runs interleave the programs, so that a burst of the machine's other load spreads over them.
for ((r = 1; r <= runs; ++r)); do
    for p in $programs; do
        if [ ! -x "$build/bin/$p" ]; then
            echo "run-all: $p is not built (skipped)" >&2
            continue
        fi
        echo "run $r/$runs: $p" >&2
        # The program's own exit status tells a failure; a program that reports no ratio (the
        # loop budget prints processor times) prints no measure line and has not failed.
        if "$build/bin/$p" >"$out" 2>/dev/null; then
            grep '^measure ' "$out" >>"$log" || echo "run-all: $p prints no measure line (no ratio to table)" >&2
        else
            echo "run-all: $p failed (exit status $?)" >&2
            failed=1
        fi
    done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

# Best is the lowest value for an at-most target and the highest for an at-least one.
awk '
{ name = $2; if (!(name in goal)) order[++n] = name; goal[name] = $4; target[name] = $5; v[name, ++k[name]] = $3 }
END {
    printf "%-44s %-12s %9s %9s %5s  %s\n", "measure", "target", "best", "median", "runs", "met"
    for (i = 1; i <= n; ++i) {
        name = order[i]; m = k[name]
        for (a = 1; a <= m; ++a) s[a] = v[name, a] + 0
        for (a = 1; a <= m; ++a) for (b = a + 1; b <= m; ++b) if (s[b] < s[a]) { t = s[a]; s[a] = s[b]; s[b] = t }
        median = m % 2 ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2
        best = goal[name] == "at-most" ? s[1] : s[m]
        met = goal[name] == "at-most" ? (best <= target[name] + 0) : (best >= target[name] + 0)
        printf "%-44s %-2s %-9s %9.3f %9.3f %5d  %s\n", name, goal[name] == "at-most" ? "<=" : ">=", target[name],
            best, median, m, met ? "yes" : "NO"
    }
}' "$log"
exit "$failed"
