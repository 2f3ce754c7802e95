#!/usr/bin/env bash
# Runs the asset generator into a fresh folder and checks that it reproduces assets/ byte for byte:
# every file it writes equals the one in assets/, and every sprite and sound in assets/ is one it wrote
# (hand-made files such as sprites/borders.txt are neither PNG nor OGG).
# Usage: genassets_check.sh GENASSETS ASSETS_DIR
set -euo pipefail
gen="$1"
assets="$2"
out="$(mktemp -d "${TMPDIR:-/tmp}/velmora-genassets.XXXXXX")"
trap 'rm -rf "$out"' EXIT
if ! "$gen" "$out/assets" >"$out/log" 2>&1; then
  cat "$out/log"
  echo "genassets_check: the generator failed"
  exit 1
fi
bad=0
made=0
while IFS= read -r -d '' f; do
  rel="${f#"$out/assets/"}"
  made=$((made + 1))
  if [ ! -f "$assets/$rel" ]; then
    echo "genassets_check: $rel is generated but not in $assets"
    bad=1
  elif ! cmp -s "$f" "$assets/$rel"; then
    echo "genassets_check: $rel differs from $assets/$rel"
    bad=1
  fi
done < <(find "$out/assets" -type f -print0 | sort -z)
while IFS= read -r -d '' f; do
  rel="${f#"$assets/"}"
  if [ ! -f "$out/assets/$rel" ]; then
    echo "genassets_check: $assets/$rel is not made by the generator (stale?)"
    bad=1
  fi
done < <(find "$assets/sprites" "$assets/sounds" -type f \( -name '*.png' -o -name '*.ogg' -o -name '*.wav' \) -print0 | sort -z)
if [ "$made" -eq 0 ]; then
  echo "genassets_check: the generator wrote nothing"
  bad=1
fi
if [ "$bad" -ne 0 ]; then
  echo "genassets_check: assets/ is not what the generator makes; rerun it: genassets $assets"
  exit 1
fi
echo "genassets_check: $made files reproduced byte for byte"
