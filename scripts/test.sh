#!/usr/bin/env bash
# Checks that no file includes from a layer above its own, installs what is missing, builds
# with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test, fuzzes each reader of
# outside input for a bounded time over its committed corpus, and smoke-tests a real window
# under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
echo "== layers"
bash scripts/check-layers.sh
bash scripts/install-deps.sh

echo "== sanitizer build and tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZR_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 600)
# With the objects built, no routine declared in one layer is defined in another, and no object
# refers to a layer above its own.
bash scripts/check-layers.sh "$root" build-asan

echo "== fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZR_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
seconds="${ZR_FUZZ_SECONDS:-30}"
# A fixed seed makes a run repeatable: what CI finds, anyone finds again with the same seed.
seed="${ZR_FUZZ_SEED:-1}"
export LSAN_OPTIONS="suppressions=$root/fuzz/leak-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
shopt -s nullglob
for target in build-fuzz/bin/fuzz_*; do
  name=$(basename "$target"); name=${name#fuzz_}
  work=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
  echo "-- $name for ${seconds}s"
  ZR_HEADLESS=1 "$target" -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" 2>"$work.log" || { tail -50 "$work.log"; exit 1; }
  grep -E '^(stat::number_of_executed_units|Done)' "$work.log" || true
  rm -rf "$work" "$work.log"
done

echo "== real window under Xvfb"
if [ -f scripts/window-smoke.sh ]; then
  bash scripts/window-smoke.sh "$root/build-asan"
fi
echo "== all tests passed"
