#!/usr/bin/env bash
# Builds VELMORA (installing what is missing) and starts the desktop player.
# Any arguments are passed to the game, e.g. tools/play.sh --windowed 540x960
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target velmora -j"$(nproc)"
exec "$root/build/release/velmora" "$@"
