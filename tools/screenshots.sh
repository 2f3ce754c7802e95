#!/usr/bin/env bash
# Plays docs/screenshots/tour.scn in the player (in a virtual display when there is none) and keeps the
# frames its comments name ("# FRAME: NAME") as docs/screenshots/NAME.png, or NAME-SUFFIX.png for only the
# NAMES given (a taller phone beside the usual 9:16 shots, say).
# Usage: tools/screenshots.sh [VELMORA] [WxH] [SUFFIX NAME...]   (defaults: build/release/velmora, 540x960)
#   e.g. tools/screenshots.sh build/release/velmora 540x1260 9x21 run gameover
# VELMORA_SHOT_ARGS adds options for the game, e.g. "--set motion.reduced=1".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
velmora="${1:-$root/build/release/velmora}"
size="${2:-540x960}"
suffix="${3:-}"
only=("${@:4}")
tour="$root/docs/screenshots/tour.scn"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
read -r -a extra <<<"${VELMORA_SHOT_ARGS:-}"
run=("$velmora" --windowed "$size" --mute --script "$tour" --screenshot-every 30 --screenshot-dir "$work" "${extra[@]}")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1280x2000x24" "${run[@]}")
fi
SDL_RENDER_DRIVER="${SDL_RENDER_DRIVER:-software}" "${run[@]}"
grep -E '^# [0-9]+: [a-z]+$' "$tour" | while read -r _ frame name; do
    frame="${frame%:}"
    if [ -n "$suffix" ]; then
        [[ " ${only[*]} " == *" $name "* ]] || continue
        out="$name-$suffix"
    else
        out="$name"
    fi
    src="$work/$(printf 'frame-%06d.png' "$frame")"
    [ -f "$src" ] || { echo "no frame $frame for $name" >&2; exit 1; }
    cp "$src" "$root/docs/screenshots/$out.png"
    echo "docs/screenshots/$out.png"
done
