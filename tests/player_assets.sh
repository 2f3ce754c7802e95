#!/usr/bin/env bash
# The desktop player (in a virtual display) with asset folders as they may be found: a sprite whose
# header claims 60000x60000 pixels is refused in one line before anything is decoded, damaged fonts are
# each named in one line and the texts are drawn with the system's copy of the font, and a VELMORA_ASSETS
# that does not exist is said in one line before the built-in assets are used, and FIFOs in the asset
# folder are never opened. The menu works each time.
# Usage: player_assets.sh VELMORA SOURCE_DIR
set -euo pipefail
velmora="$1"
src="$2"
# shellcheck source=tests/tools/player_setup.sh
. "$(dirname "$0")/tools/player_setup.sh"

cat >"$work/menu.scn" <<'EOF'
load mainmenu
frames 40
expect scene mainmenu
EOF
# Plays the menu with the assets in $1 (name of the run in $2); stderr and stdout go to $work/$2.txt,
# a screenshot of frame 40 to $work/$2/.
play() {
    set +e
    VELMORA_ASSETS="$1" timeout 120 xvfb-run -a -s "-screen 0 1280x2000x24" "$velmora" --windowed 270x480 \
        --mute --data-dir "$work/save-$2" --script "$work/menu.scn" --screenshot-every 40 \
        --screenshot-dir "$work/$2" >"$work/$2.txt" 2>&1
    local rc=$?
    set -e
    [ "$rc" -eq 0 ] || fail "$2: the player exited $rc: $(cat "$work/$2.txt")"
}
# The player's own lines (not the scenario's report).
said() { grep '^velmora:' "$work/$1.txt" || true; }

play "$src/assets" normal
[ -z "$(said normal)" ] || fail "the bundled assets gave messages: $(said normal)"
shot="$work/normal/frame-000040.png"
[ -f "$shot" ] || fail "no screenshot $shot (have: $(ls "$work/normal" | tr '\n' ' '))"

# 1. A decompression bomb as the menu's background: 69 bytes that would ask for 14 GB.
cp -r "$src/assets" "$work/bomb"
printf '\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\xea\x60\x00\x00\xea\x60\x08\x06\x00\x00\x00\x80\xd2\x75\x42\x00\x00\x00\x0c\x49\x44\x41\x54\x78\xda\x63\x60\xa0\x0c\x00\x00\x00\x40\x00\x01\x89\xc9\xaf\x43\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' \
    >"$work/bomb/sprites/menu_bg.png"
play "$work/bomb" bomb
lines="$(said bomb)"
[ "$(printf '%s\n' "$lines" | wc -l)" -eq 1 ] || fail "expected one line for the bomb, got: $lines"
case "$lines" in
    *"$work/bomb/sprites/menu_bg.png"*"claims 60000x60000 pixels"*) ;;
    *) fail "the bomb's line does not name the file and the claim: $lines" ;;
esac

# 2. Damaged fonts: one garbage, one cut short. Each is named; the menu's texts are still drawn.
if [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] && [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ]; then
    cp -r "$src/assets" "$work/fonts"
    head -c 3000 < <(yes "not a font") >"$work/fonts/fonts/DejaVuSans.ttf"
    head -c 2000 "$src/assets/fonts/DejaVuSans-Bold.ttf" >"$work/fonts/fonts/DejaVuSans-Bold.ttf"
    play "$work/fonts" fonts
    lines="$(said fonts)"
    [ "$(printf '%s\n' "$lines" | wc -l)" -eq 2 ] || fail "expected a line per damaged font, got: $lines"
    for f in DejaVuSans.ttf DejaVuSans-Bold.ttf; do
        printf '%s\n' "$lines" | grep -q "font $work/fonts/fonts/$f is damaged; using /usr/share/fonts/truetype/dejavu/$f" ||
            fail "no line naming the damaged $f: $lines"
    done
    # Without the texts the menu loses its title and button labels: several percent of its pixels.
    share="$("$stats" --diff "$shot" "$work/fonts/frame-000040.png")"
    awk -v d="$share" 'BEGIN { exit !(d < 0.005) }' ||
        fail "the menu with the system's fonts differs from the bundled fonts' in $share of its pixels"
else
    echo "note: no system DejaVu Sans, the font fallback is not tried"
fi

# 3. VELMORA_ASSETS naming nothing: said, then the bundled assets are used.
play /nonexistent/velmora-assets missing
lines="$(said missing)"
[ "$(printf '%s\n' "$lines" | wc -l)" -eq 1 ] || fail "expected one line for a missing VELMORA_ASSETS, got: $lines"
case "$lines" in
    *"VELMORA_ASSETS=/nonexistent/velmora-assets is not a folder; using the assets in "*) ;;
    *) fail "unclear line for a missing VELMORA_ASSETS: $lines" ;;
esac
share="$("$stats" --diff "$shot" "$work/missing/frame-000040.png")"
awk -v d="$share" 'BEGIN { exit !(d < 0.005) }' || fail "the fallback assets draw another menu ($share differs)"

# 4. A FIFO as the font and as the menu's background: never opened for reading (that would wait for a
# writer forever); each is said in one line and the menu plays on.
cp -r "$src/assets" "$work/fifo"
rm "$work/fifo/fonts/DejaVuSans.ttf" "$work/fifo/sprites/menu_bg.png"
mkfifo "$work/fifo/fonts/DejaVuSans.ttf" "$work/fifo/sprites/menu_bg.png"
play "$work/fifo" fifo
lines="$(said fifo)"
[ "$(printf '%s\n' "$lines" | wc -l)" -eq 2 ] || fail "expected a line for each FIFO, got: $lines"
for f in fonts/DejaVuSans.ttf sprites/menu_bg.png; do
    printf '%s\n' "$lines" | grep -q "$work/fifo/$f" || fail "no line naming the FIFO $f: $lines"
done

# 5. A sound bomb as the menu's music: a 4 KB Ogg file whose header claims 1 Hz would decode to gigabytes
# at the mixer's 44.1 kHz. It is refused from its header in one line before anything is decoded (sound
# on for this one, through SDL's silent driver).
cp -r "$src/assets" "$work/sound"
cp "$src/assets/sounds/click.ogg" "$work/sound/sounds/bgmusic.ogg"
at="$(LC_ALL=C grep -obUaP '\x01vorbis' "$work/sound/sounds/bgmusic.ogg" | head -1 | cut -d: -f1)"
printf '\x01\x00\x00\x00' | dd of="$work/sound/sounds/bgmusic.ogg" bs=1 seek=$((at + 12)) conv=notrunc 2>/dev/null
set +e
VELMORA_ASSETS="$work/sound" timeout 120 xvfb-run -a -s "-screen 0 1280x2000x24" "$velmora" --windowed 270x480 \
    --data-dir "$work/save-sound" --script "$work/menu.scn" >"$work/sound.txt" 2>&1
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "sound: the player exited $rc: $(cat "$work/sound.txt")"
lines="$(said sound)"
[ "$(printf '%s\n' "$lines" | wc -l)" -eq 1 ] || fail "expected one line for the sound bomb, got: $lines"
case "$lines" in
    *"sound \"bgmusic\""*"claims 1 Hz"*"it stays silent"*) ;;
    *) fail "the sound bomb's line does not name the sound and the claim: $lines" ;;
esac

echo "ok: bomb refused, damaged fonts replaced, missing VELMORA_ASSETS said, FIFOs not opened, sound bomb refused"
