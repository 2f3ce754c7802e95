#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (ASan + UBSan) and runs each of them for SECONDS
# (default 60), all at once. First every file of tests/fuzz/corpus/TARGET is replayed: the seeds and
# every input that once found a fault. New inputs go to build/fuzz/corpus (not into the tree); a fault
# leaves its input in build/fuzz/crashes and makes this script fail: fix it, then add the input to
# tests/fuzz/corpus/TARGET so that every later run replays it.
#   tools/fuzz.sh [SECONDS]      e.g. tools/fuzz.sh 600 for ten minutes per target; 0 only replays
# VELMORA_FUZZ_BUILD=DIR builds elsewhere (for a long run beside the test command's short one).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
bash "$root/tools/deps.sh"
cxx="$(command -v clang++-14 || command -v clang++)"
dir="${VELMORA_FUZZ_BUILD:-$root/build/fuzz}"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
    -DVELMORA_FUZZ=ON -DVELMORA_SDL=OFF -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF -DVELMORA_TOOLS=OFF >/dev/null
mkdir -p "$dir/logs"
cmake --build "$dir" -j8 >"$dir/logs/build.log" 2>&1 || { tail -n 40 "$dir/logs/build.log"; exit 1; }
bin="$dir/tests/fuzz"
targets=(save_file save_pair store_ops settings command_line scenario_parse scenario_run recorder ghost_file run_proof board_file)
mkdir -p "$dir/crashes" "$dir/logs"
# The targets' scratch save folders: in memory when the machine has a tmpfs (no disk waits per input).
scratch="$(mktemp -d "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "$dir")/velmora-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0

# 1. Replay: every kept input must pass.
for t in "${targets[@]}"; do
    seeds="$root/tests/fuzz/corpus/$t"
    [ -d "$seeds" ] || continue
    if ! "$bin/fuzz_$t" -runs=0 "$seeds" >"$dir/logs/$t.replay.log" 2>&1; then
        echo "fuzz $t: a kept input fails again (see $dir/logs/$t.replay.log)"
        tail -n 30 "$dir/logs/$t.replay.log"
        status=1
    fi
done

[ "$seconds" = 0 ] && { [ $status -eq 0 ] && echo "fuzz: every kept input passes"; exit $status; }

# 2. Fuzz all targets at once, each for the time given.
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$dir/corpus/$t"
    "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$dir/crashes/$t-" \
        "$dir/corpus/$t" "$root/tests/fuzz/corpus/$t" >"$dir/logs/$t.log" 2>&1 &
    pids+=("$!")
done
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    if wait "${pids[$i]}"; then
        runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/logs/$t.log" | grep -o '[0-9]*$' || true)"
        echo "fuzz $t: ${runs:-?} inputs in ${seconds} s, no fault"
    else
        echo "fuzz $t: FAULT (input in $dir/crashes, log $dir/logs/$t.log)"
        grep -E 'ERROR|fuzz fault|runtime error|SUMMARY' "$dir/logs/$t.log" | head -n 5
        status=1
    fi
done
exit $status
