#!/usr/bin/env bash
# The desktop player in a virtual display (Xvfb) with SDL's dummy sound: a short scenario played in the
# window exits 0, its screenshots are not blank and differ between the menu and a run, and the session it
# recorded replays headless to the same store values. Without a display the player says so in one line.
# Usage: player_window.sh VELMORA SOURCE_DIR
set -euo pipefail
velmora="$1"
# shellcheck source=tests/tools/player_setup.sh
. "$(dirname "$0")/tools/player_setup.sh"

# 1. No display: one clear line pointing to --headless, and no window.
set +e
out="$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$velmora" --data-dir "$work/nodisplay" 2>&1)"
rc=$?
set -e
[ "$rc" -eq 4 ] || fail "no display should exit 4, got $rc"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "expected one line without a display, got: $out"
case "$out" in *"no display"*"--headless"*) ;; *) fail "unhelpful message without a display: $out" ;; esac
# The same with no driver named: SDL's invisible fallbacks do not count as a display.
set +e
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$velmora" --data-dir "$work/nodisplay" 2>&1)"
rc=$?
set -e
[ "$rc" -eq 4 ] || fail "no display at all should exit 4, got $rc"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "expected one line without any display, got: $out"
case "$out" in *"no display"*"--headless"*) ;; *) fail "unhelpful message without any display: $out" ;; esac

# 2. A short visible session: the splash, the menu, then a run steered both ways and paused.
cat >"$work/visible.scn" <<'EOF'
load splash
seconds 5
expect scene mainmenu
load game
seconds 9
tilt 0.35
seconds 1
tilt -0.35
seconds 1
tilt 0
frames 30
back down
frames 1
back up
frames 2
expect scene game
EOF
set +e
xvfb-run -a -s "-screen 0 1280x2000x24" "$velmora" --windowed 540x960 --script "$work/visible.scn" \
    --screenshot-every 60 --screenshot-dir "$work/shots" --record "$work/recorded.scn" >"$work/out.txt" 2>&1
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "the visible scenario exited $rc: $(cat "$work/out.txt")"
grep -q "0 failed" "$work/out.txt" || fail "the visible scenario failed: $(cat "$work/out.txt")"

menu="$work/shots/frame-000300.png"   # 5 s in: the menu
run="$work/shots/frame-000840.png"    # 9 s into the run: traffic on the road
for shot in "$menu" "$run"; do
    [ -f "$shot" ] || fail "no screenshot $shot (have: $(ls "$work/shots" | tr '\n' ' '))"
    read -r w h colours luma < <("$stats" "$shot")
    [ "$w" -ge 270 ] && [ "$h" -ge 480 ] || fail "$shot is only ${w}x${h}"
    [ "$colours" -ge 16 ] || fail "$shot looks blank ($colours colours)"
    awk -v l="$luma" 'BEGIN { exit !(l > 4) }' || fail "$shot is black (mean luma $luma)"
done
share="$("$stats" --diff "$menu" "$run")"
awk -v d="$share" 'BEGIN { exit !(d > 0.2) }' || fail "the menu and the run look alike (only $share of pixels differ)"

# 3. The recorded session replays headless to the same store values (the recording ends with them).
grep -q "^expect store " "$work/recorded.scn" || fail "the recording holds no store values"
set +e
ASAN_OPTIONS="$headless_asan" "$velmora" --headless --script "$work/recorded.scn" >"$work/replay.txt" 2>&1
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "the recorded session did not replay the same (exit $rc): $(tail -20 "$work/replay.txt")"

# 4. The player honours --set like every mode: a setting given there decides what the menu does.
cat >"$work/set.scn" <<'EOF'
load mainmenu
call MenuUIManager.OpenFacebookPage
expect log "velmora: setting social.link is not a plain https:// address; the social page was not opened"
EOF
set +e
xvfb-run -a -s "-screen 0 1280x2000x24" "$velmora" --windowed 270x630 --script "$work/set.scn" \
    --set social.link=ftp://example.com --screenshot-every 1 --screenshot-dir "$work/tall" >"$work/set.txt" 2>&1
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "the player ignored --set (exit $rc): $(cat "$work/set.txt")"
# A 9:21 window is shot whole, the bars above and below the canvas with it.
tall="$(ls "$work/tall"/frame-*.png | head -1)"
read -r w h _ < <("$stats" "$tall")
[ "$w" -eq 270 ] && [ "$h" -eq 630 ] || fail "a 270x630 window gave a ${w}x${h} screenshot"

echo "ok: visible session, $(ls "$work/shots" | wc -l) screenshots, replay: $(tail -1 "$work/replay.txt")"
