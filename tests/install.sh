#!/usr/bin/env bash
# `cmake --install` into a temporary prefix gives a game that runs from there: the installed executable
# plays headless from another folder, the installed player finds its sprites, sounds and font through the
# prefix alone (with the prefix's data folder moved away it finds none: no path of the build machine is
# used), and the desktop entry and icon are where menus look. The Debian package builds, declares its
# library dependencies and holds the same files.
# Usage: install.sh VELMORA SOURCE_DIR
set -euo pipefail
velmora="$1"
build="$(cd "$(dirname "$velmora")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# 1. Install, and every piece is where it belongs.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.txt" 2>&1 || fail "cmake --install failed: $(cat "$work/install.txt")"
for f in bin/velmora share/velmora/sprites/road.png share/velmora/sprites/borders.txt \
         share/velmora/sounds/bgmusic.ogg share/velmora/fonts/DejaVuSans-Bold.ttf \
         share/applications/velmora.desktop share/icons/hicolor/256x256/apps/velmora.png; do
    [ -e "$prefix/$f" ] || fail "the install has no $f"
done
[ -x "$prefix/bin/velmora" ] || fail "the installed game is not executable"
desktop="$prefix/share/applications/velmora.desktop"
for key in "Type=Application" "Exec=velmora" "Icon=velmora" "Categories=Game;"; do
    grep -q "^$key" "$desktop" || fail "velmora.desktop has no $key line"
done

# 2. Headless from another folder: a scenario and a few seconds of the autopilot.
mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
cat >menu.scn <<'EOF'
load mainmenu
frames 10
expect scene mainmenu
EOF
out="$("$prefix/bin/velmora" --headless --script menu.scn --data-dir "$work/data1" 2>&1)" ||
    fail "the installed game failed a scenario: $out"
case "$out" in *"1 passed, 0 failed"*) ;; *) fail "unexpected scenario result: $out" ;; esac
out="$("$prefix/bin/velmora" --headless --autoplay --seconds 5 --seed 3 --data-dir "$work/data2" 2>&1)" ||
    fail "the installed game's autopilot failed: $out"

# 3. The installed player finds its assets through the prefix, and only there.
if [ ! -x "$build/tests/png_stats" ]; then
    echo "ok: installed and ran headless (this build has no desktop player to try)"
else
    command -v xvfb-run >/dev/null || fail "xvfb-run is missing (tools/deps.sh installs xvfb)"
    export SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
    # The system libraries SDL loads and unloads at run time (X11, D-Bus) leak a little at exit.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    unset VELMORA_ASSETS
    play() {
        xvfb-run -a -s "-screen 0 800x1200x24" "$prefix/bin/velmora" --windowed 270x480 --script menu.scn \
            --data-dir "$work/$1" >"$work/$1.txt" 2>&1 || fail "the installed player failed: $(cat "$work/$1.txt")"
    }
    play player1
    if grep -E "no assets folder|sprite \"|sound|font" "$work/player1.txt"; then
        fail "the installed player missed some of its files"
    fi
    mv "$prefix/share/velmora" "$prefix/share/velmora.away"
    play player2
    grep -q "no assets folder found" "$work/player2.txt" ||
        fail "without its data folder the installed player still found assets: $(cat "$work/player2.txt")"
    mv "$prefix/share/velmora.away" "$prefix/share/velmora"
fi

# 4. The Debian package.
command -v dpkg-deb >/dev/null || fail "dpkg-deb is missing"
command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps is missing (tools/deps.sh installs dpkg-dev)"
cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.txt" 2>&1 || fail "cpack failed: $(cat "$work/cpack.txt")"
debs=("$work"/deb/velmora_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single velmora_*.deb: $(ls "$work/deb")"
deb="${debs[0]}"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libbox2d libstdc++6; do
    case "$depends" in *"$lib"*) ;; *) fail "the package does not depend on $lib (Depends: $depends)" ;; esac
done
dpkg-deb -c "$deb" >"$work/contents.txt"
for f in ./usr/bin/velmora ./usr/share/velmora/sprites/road.png ./usr/share/velmora/sounds/bgmusic.ogg \
         ./usr/share/applications/velmora.desktop ./usr/share/icons/hicolor/256x256/apps/velmora.png; do
    grep -q " $f\$" "$work/contents.txt" || fail "the package has no $f"
done
echo "ok: installed, ran from $prefix, packaged $(basename "$deb") (Depends: $depends)"
