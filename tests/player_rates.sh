#!/usr/bin/env bash
# The window on any screen: the autopilot plays the daily road of a fixed date, beside the ghost of the
# day's best, through the player's own loop on a virtual display of 60, 120 and 144 Hz, and the seeded
# ordinary road at 30 and 60 Hz. Each display leaves the same save as 60 Hz (the traffic, the pickups and
# every counter went tick for tick alike; the backup, written on the wall clock, is left out), the ticks being the game's while the window presented frames
# at the display's rate.
# Usage: player_rates.sh VELMORA SOURCE_DIR
set -euo pipefail
velmora="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
if [ ! -x "$(dirname "$velmora")/tests/png_stats" ]; then
    echo "skipped: this build has no desktop player (VELMORA_SDL is off)"
    exit 0
fi
command -v xvfb-run >/dev/null || fail "xvfb-run is missing (tools/deps.sh installs xvfb)"
export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
# The day's best, played headless first: every daily window shows its ghost.
"$velmora" --headless --autoplay --daily 2026-12-26 --seed 3 --runs 1 --seconds 600 --data-dir "$work/best" \
    >"$work/best.txt" 2>&1 || fail "the day's best did not play: $(cat "$work/best.txt")"
[ -f "$work/best/daily_ghost.dat" ] || fail "the day's best left no ghost: $(ls "$work/best")"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# play NAME HZ ROAD...: 30 s of game time in the window; the save folder is $work/NAME.
play() {
    local name="$1" hz="$2"
    shift 2
    mkdir -p "$work/$name"
    case "$name" in daily*) cp "$work/best/daily_ghost.dat" "$work/$name/" ;; esac
    xvfb-run -a -s "-screen 0 600x1000x24" "$velmora" --windowed 270x480 --mute --autopilot \
        --display-hz "$hz" --seconds 30 --data-dir "$work/$name" "$@" --screenshot-every 600 \
        --screenshot-dir "$work/$name.shots" >"$work/$name.txt" 2>&1 ||
        fail "$name exited $?: $(cat "$work/$name.txt")"
}
# same REF NAME: the save folders hold the same files with the same bytes.
same() {
    (cd "$work/$1" && find . -type f ! -name '*.lock' ! -name '*.bak' | sort) >"$work/$1.files"
    (cd "$work/$2" && find . -type f ! -name '*.lock' ! -name '*.bak' | sort) >"$work/$2.files"
    cmp -s "$work/$1.files" "$work/$2.files" || fail "$2 saved other files than $1: $(diff "$work/$1.files" "$work/$2.files")"
    while read -r f; do
        cmp -s "$work/$1/$f" "$work/$2/$f" || fail "$2 saved another $f than $1"
    done <"$work/$1.files"
}
# The windows play side by side (each keeps its own pace).
pids=()
for hz in 60 120 144; do
    play "daily$hz" "$hz" --daily 2026-12-26 --seed 3 &
    pids+=($!)
done
play seed60 60 --seed 9 &
pids+=($!)
play seed30 30 --seed 9 &
pids+=($!)
for pid in "${pids[@]}"; do wait "$pid" || exit 1; done
same daily60 daily120
same daily60 daily144
same seed60 seed30
# The save says something: the runs played (and the two roads are not the same).
cmp -s "$work/daily60/save.dat" "$work/seed60/save.dat" && fail "the daily road and the seeded road saved the same"
# The 120 Hz window presented more frames than it ran ticks: its screenshots (every 600 ticks) are there.
[ "$(ls "$work/daily120.shots" | wc -l)" -ge 2 ] || fail "the 120 Hz window took no screenshots"
echo "ok: 60, 120 and 144 Hz windows saved the same daily road; 30 and 60 Hz the same seeded one"
