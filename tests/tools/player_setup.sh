#!/usr/bin/env bash
# shellcheck disable=SC2034,SC2154  # stats, work and headless_asan are read by the scripts that source
# this; velmora is set by them
# What the scripts that run the desktop player share, sourced after `velmora` is set: a scratch folder
# `work` (removed at exit), `fail`, the screenshot reader `stats` built beside the player (a build
# without SDL has no player: the script is skipped), Xvfb, and SDL's dummy sound and software renderer.
# `headless_asan` keeps the ASan options as given, for the headless runs a script makes.
stats="$(dirname "$velmora")/tests/png_stats"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
if [ ! -x "$stats" ]; then
    # Built next to the player; without SDL there is no player to try.
    echo "skipped: this build has no desktop player (VELMORA_SDL is off)"
    exit 0
fi
command -v xvfb-run >/dev/null || fail "xvfb-run is missing (tools/deps.sh installs xvfb)"
headless_asan="${ASAN_OPTIONS:-}"
export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
# The system libraries SDL loads and unloads at run time (X11, D-Bus) leak a little at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
