#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end every mode the way a quit does: exit 0, one line naming the signal, the
# save written with the last values, the scratch save folder gone, also while blocked reading a silent
# pipe. Scratch folders that killed games left behind are removed by the next game, and only those. A
# closed output is an error (exit 5), not a death by SIGPIPE; a display that goes away is saved for
# (exit 4).
set -u
velmora="$1"
work="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/tools/script_checks.sh
. "$(dirname "$0")/tools/script_checks.sh"

# Reads a key of a save folder through the game itself.
stored() {
    printf 'dump store\n' | "$velmora" --headless --data-dir "$1" --script - 2>/dev/null |
        grep -o "\"$2\": *-\?[0-9]*" | grep -o -- '-\?[0-9]*$'
}

# 1. The autopilot on a scratch folder, for each signal: exit 0, one line, the folder removed.
for sig in TERM INT HUP; do
    tmp="$work/tmp-$sig"
    mkdir -p "$tmp"
    # Job control on: a non-interactive shell would start the job with SIGINT ignored.
    set -m
    TMPDIR="$tmp" "$velmora" --headless --autoplay --seconds 1e9 >"$work/out" 2>"$work/err" &
    pid=$!
    set +m
    pids+=("$pid")
    check 'wait_for "$tmp/velmora-*/save.dat"' "SIG$sig: the autopilot never wrote its save"
    kill -"$sig" "$pid"
    wait_exit "$pid"
    check '[ "$rc" -eq 0 ]' "SIG$sig: the autopilot exited $rc, not 0: $(cat "$work/err")"
    check 'grep -q "SIG$sig" "$work/err" && [ "$(wc -l <"$work/err")" -eq 1 ]' \
        "SIG$sig: expected one line naming the signal, got: $(cat "$work/err")"
    check '! compgen -G "$tmp/velmora-*" >/dev/null' "SIG$sig: the scratch folder is left: $(ls "$tmp")"
done

# 2. The autopilot on a real folder: every run it started is in the save it leaves.
"$velmora" --headless --autoplay --seconds 1e9 --data-dir "$work/save" >"$work/out" 2>"$work/err" &
pid=$!
pids+=("$pid")
for _ in $(seq 600); do grep -q '^run 2:' "$work/out" && break; sleep 0.1; done
kill -TERM "$pid"
wait_exit "$pid"
check '[ "$rc" -eq 0 ]' "autopilot on a folder exited $rc: $(cat "$work/err")"
runs="$(grep -c '^run ' "$work/out")"
played="$(stored "$work/save" stats_games_played)"
check '[ "$runs" -ge 2 ] && [ "$played" = "$runs" ]' "the save holds $played games played, the autopilot played $runs"

# 3. A scenario stopped in a long wait: the value it stored just before is saved; exit 0.
printf 'store marker 41\nframes 2\nstore marker 42\nseconds 100000\n' >"$work/long.scn"
"$velmora" --headless --script "$work/long.scn" --data-dir "$work/scn" >"$work/out" 2>"$work/err" &
pid=$!
pids+=("$pid")
check 'wait_for "$work/scn/save.dat"' "the scenario never wrote its save"
sleep 0.3
kill -HUP "$pid"
wait_exit "$pid"
check '[ "$rc" -eq 0 ]' "scenario stopped by SIGHUP exited $rc: $(cat "$work/err")"
check '[ "$(stored "$work/scn" marker)" = 42 ]' "the scenario's last value is not in the save"

# 4. Stale scratch folders: a killed game's is removed by the next one; a fresh one and one that a
# running game holds stay.
tmp="$work/stale"
mkdir -p "$tmp/velmora-Kill3d" "$tmp/velmora-Fresh1" "$tmp/velmora-other-name" "$tmp/velmora-Held12"
# The marker a game puts in the scratch folder it makes, naming that folder.
for d in Kill3d Fresh1 Held12; do
    printf 'VELMORA scratch folder %s\n' "$(stat -c %d:%i "$tmp/velmora-$d")" >"$tmp/velmora-$d/velmora-scratch"
done
touch "$tmp/velmora-Kill3d/save.dat" "$tmp/velmora-Kill3d/velmora.lock" "$tmp/velmora-Fresh1/velmora.lock"
touch -d '-2 minutes' "$tmp/velmora-Kill3d" "$tmp/velmora-other-name" "$tmp/velmora-Held12"
touch "$tmp/velmora-Held12/velmora.lock"
touch -d '-2 minutes' "$tmp/velmora-Held12"
flock -n "$tmp/velmora-Held12/velmora.lock" -c 'sleep 30' &
holder=$!
pids+=("$holder")
sleep 0.3
printf 'expect scene none\n' | TMPDIR="$tmp" "$velmora" --headless --script - >/dev/null 2>&1
check '[ ! -e "$tmp/velmora-Kill3d" ]' "a killed game's scratch folder stays"
check '[ -d "$tmp/velmora-Fresh1" ]' "a scratch folder being set up was removed"
check '[ -d "$tmp/velmora-Held12" ]' "a scratch folder a running game holds was removed"
check '[ -d "$tmp/velmora-other-name" ]' "a folder of another name was removed"
kill "$holder" 2>/dev/null

# 5. Blocked reading a script from a pipe that never writes: the first SIGTERM ends it at once (the read
# is not restarted), exit 0, one line; nothing was run.
mkfifo "$work/silent"
"$velmora" --headless --script - <"$work/silent" >"$work/out" 2>"$work/err" &
pid=$!
pids+=("$pid")
exec 3>"$work/silent"  # a writer that never writes
sleep 0.5
kill -TERM "$pid"
wait_exit "$pid"
exec 3>&-
check '[ "$rc" -eq 0 ]' "a script blocked on a silent pipe exited $rc on the first SIGTERM, not 0"
check 'grep -q "SIGTERM received while reading stdin; nothing was run" "$work/err" && [ "$(wc -l <"$work/err")" -eq 1 ]' \
    "a script blocked on a silent pipe did not end on the first SIGTERM: $(cat "$work/err")"

# 6. A closed output (the reader went away, `| head -3`): no death by SIGPIPE; the autopilot stops,
# says so in one line, saves every run it played and exits 5. The autopilot on the buttons ends its runs
# within seconds, where the one that tilts can drive for hours.
"$velmora" --headless --autoplay --preset 1 --seed 3 --seconds 1e9 --data-dir "$work/pipe" 2>"$work/err" |
    head -3 >"$work/out"
rc="${PIPESTATUS[0]}"
check '[ "$rc" -eq 5 ]' "the autopilot writing into a closed pipe exited $rc, not 5: $(cat "$work/err")"
check 'grep -q "standard output is closed" "$work/err" && [ "$(wc -l <"$work/err")" -eq 1 ]' \
    "the closed output is not said in one line: $(cat "$work/err")"
played="$(stored "$work/pipe" stats_games_played)"
check '[ "${played:-0}" -ge 3 ]' "the save holds ${played:-no} games played after 3 runs were printed"
# A scenario whose report cannot be written: exit 5, one line, the game saved all the same.
{
    sleep 0.5
    printf 'store marker 7\ndump store\n' | "$velmora" --headless --data-dir "$work/pipe2" --script - 2>"$work/err"
    echo $? >"$work/rc"
} | true
check '[ "$(cat "$work/rc")" = 5 ]' "a scenario writing into a closed pipe exited $(cat "$work/rc"), not 5: $(cat "$work/err")"
check 'grep -q "could not be written" "$work/err"' "the scenario's lost report is not said: $(cat "$work/err")"
check '[ "$(stored "$work/pipe2" marker)" = 7 ]' "the scenario's value is not in the save"

# 7. The player under Xvfb, interactive and playing a script: SIGTERM, exit 0, the save written.
if "$velmora" --help | grep -q -- '--windowed' && command -v xvfb-run >/dev/null && command -v Xvfb >/dev/null; then
    export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    timeout 300 xvfb-run -a -s "-screen 0 640x1000x24" bash -c '
        "$1" --data-dir "$2/player" --windowed 270x480 --mute 2>"$2/perr" & pid=$!
        for _ in $(seq 600); do [ -f "$2/player/save.dat" ] && break; sleep 0.1; done
        sleep 1; kill -TERM $pid; wait $pid; echo $? >"$2/prc"
        mkdir -p "$2/ptmp"
        TMPDIR="$2/ptmp" "$1" --script "$2/long.scn" --windowed 270x480 --mute >/dev/null 2>"$2/serr" & pid=$!
        for _ in $(seq 600); do compgen -G "$2/ptmp/velmora-*/save.dat" >/dev/null && break; sleep 0.1; done
        sleep 0.3; kill -TERM $pid; wait $pid; echo $? >"$2/src"' _ "$velmora" "$work"
    check '[ "$(cat "$work/prc")" = 0 ]' "the player exited $(cat "$work/prc") on SIGTERM: $(cat "$work/perr")"
    check 'grep -q SIGTERM "$work/perr"' "the player did not say why it stopped: $(cat "$work/perr")"
    check '[ -n "$(stored "$work/player" alltotality)" ]' "the player's save holds no menu values"
    check '[ "$(cat "$work/src")" = 0 ]' "the player's script exited $(cat "$work/src") on SIGTERM: $(cat "$work/serr")"
    check '! compgen -G "$work/ptmp/velmora-*" >/dev/null' "the player's scratch folder is left"
    # The X server ending under the player: the game saves, says so in one line and exits 4 (the X
    # library would end it with 1 and nothing saved).
    Xvfb -displayfd 3 -screen 0 640x1000x24 3>"$work/display" 2>/dev/null &
    xvfb=$!
    pids+=("$xvfb")
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    DISPLAY=":$(cat "$work/display")" "$velmora" --script "$work/long.scn" --data-dir "$work/xgone" \
        --windowed 270x480 --mute >/dev/null 2>"$work/xerr" &
    pid=$!
    pids+=("$pid")
    check 'wait_for "$work/xgone/save.dat"' "the player on its own X server never wrote its save"
    sleep 0.3
    kill -TERM "$xvfb"
    wait_exit "$pid"
    check '[ "$rc" -eq 4 ]' "the player exited $rc when its display went away, not 4: $(cat "$work/xerr")"
    check 'grep -q "the display went away" "$work/xerr" && [ "$(wc -l <"$work/xerr")" -eq 1 ]' \
        "the lost display is not said in one line: $(cat "$work/xerr")"
    check '[ "$(stored "$work/xgone" marker)" = 42 ]' "the player's last value is not in the save"
    # The player playing a script into a closed pipe: exit 5 and one line, not a death by SIGPIPE.
    printf 'store marker 9\nframes 2\ndump store\n' >"$work/short.scn"
    {
        sleep 0.5
        timeout 120 xvfb-run -a -s "-screen 0 640x1000x24" "$velmora" --script "$work/short.scn" \
            --data-dir "$work/ppipe" --windowed 270x480 --mute 2>"$work/perr2"
        echo $? >"$work/prc2"
    } | true
    check '[ "$(cat "$work/prc2")" = 5 ]' "the player writing into a closed pipe exited $(cat "$work/prc2"), not 5: $(cat "$work/perr2")"
    check '[ "$(stored "$work/ppipe" marker)" = 9 ]' "the player's scripted value is not in the save"
else
    echo "no player in this build or no xvfb-run and Xvfb: the player's part is skipped"
fi

[ "$fail" -eq 0 ] && echo "quit signals: all held"
exit "$fail"
