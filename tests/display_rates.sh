#!/usr/bin/env bash
# One road on every screen: a run fed as the frames of a 30, 60, 90, 120 or 144 Hz display, or of an
# uneven one (a trace with skipped and short frames), goes tick for tick as at 60 Hz and as the
# engine's own 1/60 s frames: the whole scene at every whole second and the store at the end are the
# same to the byte, on the daily road of a fixed date and on a seeded ordinary road. A bad trace line is
# refused in one line naming the trace file and its line.
# Usage: display_rates.sh VELMORA SOURCE_DIR
#        display_rates.sh --write DIR   (only writes the scenarios and the trace into DIR, for the Node
#                                        comparison, which runs them with both builds)
set -euo pipefail

# The scenarios: ROAD x DISPLAY, each the same inputs at the same display times.
write_scenarios() {
    local dir="$1" road display
    mkdir -p "$dir"
    # Uneven frames that meet at every 1/20 s: a long frame (three ticks at once), short ones (no tick
    # in some), a 1/30 s one; the frames of each whole second end on it, as a real display's do.
    printf '%s\n' "# frame times in seconds" 0.004 0.021 0.008 0.017 0.05 0.0335 0.0165 >"$dir/uneven.trace"
    for road in "daily 2026-12-26" "seed 11"; do
        for display in "dt 1/60" 60 30 90 120 144 "trace $dir/uneven.trace"; do
            local name
            name="$(printf 'display_%s_%s' "${road%% *}" "${display%% *}" | tr -c 'a-z0-9_\n' '_')"
            [ "$display" = "dt 1/60" ] && name="display_${road%% *}_raw"
            {
                echo "# $road on a display of $display"
                case "$display" in
                    dt*) echo "dt 0.0166666666667" ;;
                    *) echo "display $display" ;;
                esac
                echo "$road"
                echo "load game"
                # Steering of every kind, changed between whole ticks: the accelerometer, the keys (eased
                # over their ramp), a touch held and let go.
                for second in 1 2 3 4 5 6 7 8 9 10 11 12; do
                    case $((second % 4)) in
                        0) echo "tilt 0.12" ;;
                        1) echo "key left down" ;;
                        2) echo "key left up"; echo "tilt -0.2" ;;
                        3) echo "tilt 0" ;;
                    esac
                    echo "seconds 0.5"
                    [ "$second" -eq 6 ] && echo "key right down"
                    [ "$second" -eq 7 ] && echo "key right up"
                    echo "seconds 0.5"
                    echo "dump scene"
                done
                echo "seconds 8"
                echo "dump scene"
                echo "dump store"
            } >"$dir/$name.scn"
        done
    done
}

if [ "${1:-}" = "--write" ]; then
    write_scenarios "$2"
    exit 0
fi

velmora="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
write_scenarios "$work"
for scn in "$work"/*.scn; do
    "$velmora" --headless --script "$scn" >"${scn%.scn}.out" 2>&1 || fail "$(basename "$scn") did not run: $(tail -3 "${scn%.scn}.out")"
done
for road in daily seed; do
    ref="$work/display_${road}_60.out"
    grep -q '"tag"' "$ref" || fail "$road: the scenes hold no tagged entities"
    for out in "$work/display_${road}"_*.out; do
        cmp -s "$ref" "$out" || {
            diff "$ref" "$out" | head -20
            fail "$(basename "$out" .out) differs from display_${road}_60"
        }
    done
done
# The seeded road and the daily road are not the same road: the comparison above means something.
cmp -s "$work/display_daily_60.out" "$work/display_seed_60.out" && fail "the daily road and the seeded road came out the same"

# A trace with a bad line: one line naming the trace and the line, and nothing runs.
printf '0.016\n\n0.0x16\n' >"$work/bad.trace"
printf 'display trace %s\nload game\n' "$work/bad.trace" >"$work/bad.scn"
set +e
out="$("$velmora" --headless --script "$work/bad.scn" 2>&1)"
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "a bad trace should make the script unusable (exit 2), got $rc: $out"
case "$out" in *"bad.trace:3: "*'"0.0x16"'*) ;; *) fail "the bad trace line is not named: $out" ;; esac
echo "ok: $(ls "$work"/*.out | wc -l) runs on 7 displays alike, daily and seeded"
