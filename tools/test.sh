#!/usr/bin/env bash
# Builds VELMORA twice (optimised, and Debug under AddressSanitizer + UndefinedBehaviorSanitizer), with
# every warning an error, installing what is missing, and runs every test in both builds; then replays the
# kept fuzz inputs and fuzzes every parser for a short while (VELMORA_FUZZ_SECONDS each, default 20; 0
# only replays).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh"
jobs="$(nproc)"
status=0
for cfg in release:Release:OFF asan:Debug:ON; do
  IFS=: read -r name type sanitize <<<"$cfg"
  dir="$root/build/$name"
  echo "== $type build in $dir"
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DVELMORA_SANITIZE="$sanitize" -DVELMORA_WERROR=ON >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $type tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" || status=1
done
# The browser build (Emscripten and Chromium from Debian), kept as its own step.
echo "== web build and tests"
bash "$root/tests/web/run.sh" "$root/build/release/velmora" || status=1
echo "== fuzzing"
bash "$root/tools/fuzz.sh" "${VELMORA_FUZZ_SECONDS:-20}" || status=1
exit $status
