#!/usr/bin/env bash
# Sessions played in the desktop player under a virtual display (Xvfb) are recorded with --record and
# replay headless with every expectation holding: 45 s of the autopilot in the window (its steering and
# its presses of the menu's Play and of replay), and a session played by hand, a script driving the
# window's input only (fingers on the buttons, the back key, tilt, the steering key, a drag).
# Usage: player_recording.sh VELMORA SOURCE_DIR
set -euo pipefail
velmora="$1"
# shellcheck source=tests/tools/player_setup.sh
. "$(dirname "$0")/tools/player_setup.sh"

window() {
    xvfb-run -a -s "-screen 0 1280x2000x24" "$velmora" --windowed 540x960 --mute "$@"
}

# Replays a recording headless: every expectation holds, and there are some.
replays() {
    local recording="$1" what="$2" rc
    grep -q "^expect store " "$recording" || fail "the $what recording holds no store values"
    set +e
    ASAN_OPTIONS="$headless_asan" "$velmora" --headless --script "$recording" >"$work/replay.txt" 2>&1
    rc=$?
    set -e
    [ "$rc" -eq 0 ] || fail "the $what session did not replay the same (exit $rc): $(tail -20 "$work/replay.txt")"
    grep -q "^[1-9][0-9]* passed, 0 failed$" "$work/replay.txt" ||
        fail "the $what replay reported: $(tail -3 "$work/replay.txt")"
    echo "$what: $(wc -c <"$recording") bytes, replay: $(tail -1 "$work/replay.txt")"
}

# 1. The autopilot plays 45 s of game time in the window, then the session ends as on a quit.
set +e
window --autopilot --seconds 45 --data-dir "$work/auto" --record "$work/auto.scn" >"$work/auto.txt" 2>&1
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "the autopilot's session exited $rc: $(cat "$work/auto.txt")"
grep -q "^call MenuUIManager.Play$" "$work/auto.scn" || fail "the autopilot's press of Play is not in the recording"
grep -q "^tilt " "$work/auto.scn" || fail "the autopilot's steering is not in the recording"
grep -q "^expect scene game$" "$work/auto.scn" || fail "the autopilot was not in a run after 45 s"
replays "$work/auto.scn" autopilot

# 2. A session played by hand: only what a person gives the window.
cat >"$work/hand.scn" <<'EOF'
load splash
seconds 4
expect scene mainmenu
touch began @PlayButton 0 0
frames 1
touch ended @PlayButton 0 0
seconds 2
expect scene game
seconds 2
back down
frames 1
back up
seconds 1
expect visible PausedPanel yes
touch began @ResumeButton 0 0
frames 1
touch ended @ResumeButton 0 0
seconds 1
expect visible PausedPanel no
seconds 5
tilt 0.3
seconds 0.5
key left down
seconds 0.4
key left up
seconds 0.3
tilt -0.25
seconds 0.5
tilt 0
touch began 540 300
frames 2
touch moved 560 320
frames 1
touch ended 560 320
seconds 10
expect scene game
EOF
set +e
window --script "$work/hand.scn" --record "$work/hand-recorded.scn" >"$work/hand.txt" 2>&1
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "the hand-played session exited $rc: $(cat "$work/hand.txt")"
grep -q " 0 failed" "$work/hand.txt" || fail "the hand-played session failed: $(cat "$work/hand.txt")"
# Tilt as the game read it: 0.3 g in its steps of 1/256 g.
for line in "back up" "touch moved 560 320" "tilt 0.30078125" "tilt -0.25"; do
    grep -qx "$line" "$work/hand-recorded.scn" || fail "the recording lacks \"$line\""
done
# The steering key eases the tilt tick by tick: each step is in the recording.
[ "$(grep -c "^tilt " "$work/hand-recorded.scn")" -gt 10 ] || fail "the steering key's tilt is not in the recording"
replays "$work/hand-recorded.scn" hand-played
