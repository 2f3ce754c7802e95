#!/usr/bin/env bash
# Plays docs/screenshots/tour.scn in the player (in a virtual display when there is none) and keeps the
# frames its comments name ("# FRAME: NAME") as docs/screenshots/NAME.png.
# Usage: tools/screenshots.sh [VELMORA] [WxH]   (defaults: build/release/velmora, 540x960)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
velmora="${1:-$root/build/release/velmora}"
size="${2:-540x960}"
tour="$root/docs/screenshots/tour.scn"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run=("$velmora" --windowed "$size" --mute --script "$tour" --screenshot-every 30 --screenshot-dir "$work")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    run=(xvfb-run -a -s "-screen 0 1280x2000x24" "${run[@]}")
fi
SDL_RENDER_DRIVER="${SDL_RENDER_DRIVER:-software}" "${run[@]}"
grep -E '^# [0-9]+: [a-z]+$' "$tour" | while read -r _ frame name; do
    frame="${frame%:}"
    src="$work/$(printf 'frame-%06d.png' "$frame")"
    [ -f "$src" ] || { echo "no frame $frame for $name" >&2; exit 1; }
    cp "$src" "$root/docs/screenshots/$name.png"
    echo "docs/screenshots/$name.png"
done
