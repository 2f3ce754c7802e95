#!/usr/bin/env bash
# SIGKILL at random moments, then a restart on the same save folder, over and over: the headless
# autopilot (which replaces its save file many times a second) and then the desktop player in a virtual
# display (in a run and in the menu) on the autopilot's folder. After every kill the save must load
# without a word of complaint, nothing may have been set aside as damaged, and no counter may be lower
# than it was after the kill before (a killed game loses at most what it had not saved yet).
# Usage: kill_restart.sh VELMORA SOURCE_DIR [KILLS]
#   KILLS (or $VELMORA_KILLS): kills of the autopilot (default 30); the player gets a third as many, or
#   $VELMORA_PLAYER_KILLS.
#   e.g. tests/kill_restart.sh build/release/velmora . 3000
set -uo pipefail
velmora="$1"
kills="${3:-${VELMORA_KILLS:-30}}"
work="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# The counters: lifetime statistics, ad counters, the high score. None may ever go down.
counters=(highscore totalityAds adsWatched stats_games_played stats_all_scores stats_car_crashes
    stats_rockets_fired cars_destroyed cars_destroyed_r stats_police_in stats_ambulance_in stats_x2_get
    stats_x3_get stats_x5_get stats_shield_get stats_rocket_get)
declare -A last
for k in "${counters[@]}"; do last[$k]=0; done
midwrite=0 checks=0

# A random pause of $1 to $2 milliseconds.
pause() { sleep "$(awk -v a="$1" -v b="$2" -v r="$RANDOM" 'BEGIN { printf "%.3f", (a + (b - a) * r / 32767) / 1000 }')"; }

# Loads the save in folder $1 as a new game would and checks it against the values after the last kill;
# $2 names the kill for the messages.
check_save() {
    local dir="$1" what="$2" out err rc
    [ -e "$dir/save.dat.tmp" ] && midwrite=$((midwrite + 1))
    out="$(printf 'dump store\n' | "$velmora" --headless --data-dir "$dir" --script - 2>"$work/read.err")"
    rc=$?
    err="$(cat "$work/read.err")"
    [ "$rc" -eq 0 ] || fail "$what: the save did not load (exit $rc): $err"
    [ -z "$err" ] || fail "$what: loading the save said: $err"
    compgen -G "$dir/save.dat.damaged-*" >/dev/null && fail "$what: a save was set aside as damaged: $(ls "$dir")"
    compgen -G "$dir/save.bak.damaged-*" >/dev/null && fail "$what: a backup was set aside as damaged: $(ls "$dir")"
    local k v
    for k in "${counters[@]}"; do
        v="$(printf '%s\n' "$out" | sed -n "s/^ *\"$k\": *\(-\?[0-9]*\),\?$/\1/p")"
        v="${v:-0}"
        [ "$v" -ge "${last[$k]}" ] || fail "$what: $k went back from ${last[$k]} to $v"
        last[$k]="$v"
    done
    checks=$((checks + 1))
}
# The sum of the counters after the last kill: how much the killed games saved between them.
counted() {
    local k sum=0
    for k in "${counters[@]}"; do sum=$((sum + last[$k])); done
    echo "$sum"
}

# Runs "$@" in the background, kills it with SIGKILL after $1..$2 ms and waits for it.
kill_after() {
    local lo="$1" hi="$2"
    shift 2
    "$@" >/dev/null 2>"$work/run.err" &
    pid=$!
    pause "$lo" "$hi"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    local rc=$?
    pid=""
    # Ended before the kill: only a clean end is fine (a refused folder would hide the kills).
    [ "$rc" -eq 137 ] || [ "$rc" -eq 0 ] || fail "the game ended by itself with exit $rc: $(cat "$work/run.err")"
}

if [ "${VELMORA_KILL_PLAYER:-}" = inside ]; then
    # Inside the virtual display: the player on the folder in $2 (the autopilot's, full of counts),
    # killed $kills times, alternately in a run and in the menu. Prints how often it had replaced the
    # save file by the time it was killed, and how many kills left a half-written one.
    dir="$2"
    check_save "$dir" "the autopilot's last save"
    printf 'load game\nseconds 60\n' >"$work/run.scn"
    rewrites=0
    for i in $(seq "$kills"); do
        before="$(stat -c %i "$dir/save.dat")"
        if [ $((i % 2)) -eq 1 ]; then
            kill_after 3000 12000 "$velmora" --data-dir "$dir" --windowed 270x480 --mute --script "$work/run.scn"
        else
            kill_after 1500 4000 "$velmora" --data-dir "$dir" --windowed 270x480 --mute
        fi
        [ "$(stat -c %i "$dir/save.dat")" != "$before" ] && rewrites=$((rewrites + 1))
        check_save "$dir" "player kill $i"
    done
    echo "$rewrites $midwrite"
    exit 0
fi

# 1. The autopilot, a new seed each time.
for i in $(seq "$kills"); do
    kill_after 30 1200 "$velmora" --headless --autoplay --seconds 1e9 --seed "$i" --data-dir "$work/auto"
    check_save "$work/auto" "autopilot kill $i"
done
played="${last[stats_games_played]}"
[ "$played" -gt 0 ] || fail "after $kills kills the save holds no game played: the autopilot never saved"
summary="autopilot: $kills kills, $played games and $(counted) counts in the save, $midwrite kills left a half-written save.dat.tmp"

# 2. The player in a virtual display.
if "$velmora" --help | grep -q -- '--windowed' && command -v xvfb-run >/dev/null; then
    export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
    # The system libraries SDL loads and unloads at run time (X11, D-Bus) leak a little at exit.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    pkills="${VELMORA_PLAYER_KILLS:-$(((kills + 2) / 3))}"
    result="$(VELMORA_KILL_PLAYER=inside timeout 1800 xvfb-run -a -s "-screen 0 640x1000x24" \
        bash "$0" "$velmora" "$work/auto" "$pkills")" || fail "the player: $result"
    read -r prewrites pmid <<<"$result"
    [ "$prewrites" -gt 0 ] || fail "in $pkills kills the player never replaced the save file"
    summary="$summary; player: $pkills kills, the save replaced before $prewrites of them, $pmid half-written"
else
    summary="$summary; no player in this build or no xvfb-run: the player's part is skipped"
fi
echo "ok: $summary"
