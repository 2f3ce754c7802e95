#!/usr/bin/env bash
# Paths from the command line and the environment reach messages with their control characters escaped:
# a save folder, a script, a recording, a screenshot folder or an asset folder whose name holds terminal
# escapes never writes those escapes raw to the terminal. Each case must still say what it is about.
set -u
velmora="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
esc=$'\e'
# Runs the game with the rest of the arguments; checks that stderr names the case ($1 is a part of the
# expected line) and holds no ESC, BEL or other C0 control byte but the newlines.
check() {
    local want="$1" what="$2"
    shift 2
    "$@" >/dev/null 2>"$work/err" </dev/null
    if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/err"; then
        echo "FAILED: $what: a raw control character reached the terminal: $(cat -v "$work/err")"
        fail=1
    elif ! grep -qF -- "$want" "$work/err"; then
        echo "FAILED: $what: expected a line with '$want', got: $(cat -v "$work/err")"
        fail=1
    fi
}

mkdir -p "$work/ro"
touch "$work/file"
check 'cannot use the save folder' "--data-dir under a file" \
    "$velmora" --headless --autoplay --seconds 1 --data-dir "$work/file/a${esc}[31mRED"
check 'x\x1b[2J' "--script that does not exist" "$velmora" --headless --script "$work/x${esc}[2J"
mkdir -p "$work/dir${esc}]0;title"$'\a'
check 'is a directory' "--script naming a directory" "$velmora" --headless --script "$work/dir${esc}]0;title"$'\a'

# The daily road's ghost beside a save in such a folder: a damaged one, and one that cannot be written.
ghostdir="$work/g${esc}[31m"
mkdir -p "$ghostdir"
printf 'daily 2026-12-26\nload game\nframes 2\n' >"$work/ghost-read.scn"
printf 'not a ghost' >"$ghostdir/daily_ghost.dat"
check 'is not usable' "a damaged ghost" "$velmora" --headless --data-dir "$ghostdir" --script "$work/ghost-read.scn"
rm "$ghostdir/daily_ghost.dat"
mkdir "$ghostdir/daily_ghost.dat.tmp"
printf 'daily 2026-12-26\nads ready video no\nload game\nset CarSpawner.gameStarted 1000\nseconds 3\nspawn enemycar @PlayerCar 0 2.3\nframes 20\n' \
    >"$work/ghost-write.scn"
check 'beside the save file' "a ghost that cannot be written" \
    "$velmora" --headless --data-dir "$ghostdir" --script "$work/ghost-write.scn"

if "$velmora" --help | grep -q -- '--windowed' && command -v xvfb-run >/dev/null; then
    export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    printf 'load mainmenu\nframes 2\n' >"$work/menu.scn"
    player() { timeout 120 xvfb-run -a -s "-screen 0 640x1000x24" "$velmora" --windowed 270x480 --mute "$@"; }
    check 'cannot write the recording' "--record under a file" \
        player --data-dir "$work/p1" --script "$work/menu.scn" --record "$work/file/r${esc}[2J.scn"
    check 'cannot create the screenshot folder' "--screenshot-dir under a file" \
        player --data-dir "$work/p2" --script "$work/menu.scn" --screenshot-every 1 \
        --screenshot-dir "$work/file/s${esc}[2J"
    check 'VELMORA_ASSETS=' "VELMORA_ASSETS naming nothing" \
        env VELMORA_ASSETS="$work/none${esc}[31m" timeout 120 xvfb-run -a -s "-screen 0 640x1000x24" "$velmora" \
        --windowed 270x480 --mute --data-dir "$work/p3" --script "$work/menu.scn"
else
    echo "no player in this build or no xvfb-run: the player's paths are not tried"
fi

[ "$fail" -eq 0 ] && echo "control characters: none reached the terminal"
exit "$fail"
