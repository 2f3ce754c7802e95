#!/usr/bin/env bash
# The whole test command, installing what is missing (tools/deps.sh). Each build is a preset of
# CMakePresets.json, every warning an error:
#   1. the source gates (tools/lint.sh): C++ formatting, shellcheck, ESLint
#   2. release (optimised) and asan (Debug under AddressSanitizer + UndefinedBehaviorSanitizer): every test
#   3. tsan (ThreadSanitizer): the store and engine tests, and the headless game: every scenario and
#      the autopilot (on the open road and a daily road) for 90 simulated seconds each
#   4. the browser build, its sprites, its Node comparison, the page in Chromium and one Lighthouse run
#      (tests/web/run.sh)
#   5. the kept fuzz inputs replayed and every parser fuzzed for a short while (VELMORA_FUZZ_SECONDS
#      each, default 20; 0 only replays)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh"
jobs="$(nproc)"
status=0
echo "== source gates"
bash "$root/tools/lint.sh" || status=1
for preset in release asan tsan; do
  echo "== $preset build in $root/build/$preset"
  (cd "$root" && cmake --preset "$preset" >/dev/null)
  cmake --build "$root/build/$preset" -j"$jobs"
  echo "== $preset tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build/$preset" --output-on-failure -j"$jobs" || status=1
done
# The browser build (Emscripten and Chromium from Debian), kept as its own step.
echo "== web build and tests"
bash "$root/tests/web/run.sh" "$root/build/release/velmora" || status=1
echo "== fuzzing"
bash "$root/tools/fuzz.sh" "${VELMORA_FUZZ_SECONDS:-20}" || status=1
exit $status
