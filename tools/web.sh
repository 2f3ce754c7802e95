#!/usr/bin/env bash
# Builds the browser version of VELMORA into build/web/ (index.html and everything it loads), installing
# what is missing on Debian 12: Emscripten from Debian, and SDL2, SDL2_image, SDL2_ttf, SDL2_mixer,
# FreeType, Box2D and GoogleTest built for WebAssembly from Debian's source packages.
#
#   tools/web.sh                 build build/web/ and say how to serve it
#   tools/web.sh --serve [PORT]  build, then serve it on http://127.0.0.1:PORT/ (default 8080)
#   tools/web.sh --node          also build the headless game for Node (build/web-node/velmora.js)
#   tools/web.sh --libs          only make sure the WebAssembly libraries are built
#
# The libraries are built once into a cache outside the checkout (VELMORA_WEB_CACHE, by default
# ~/.cache/velmora/web), in a folder named after the package versions, the compiler and the build
# recipe below, so fresh clones and later runs on the same machine reuse them. A cache folder that is
# incomplete or whose files changed is detected by its manifest and rebuilt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8  # other builds share the machine

serve=0
port=8080
node=0
libs_only=0
while [ $# -gt 0 ]; do
  case "$1" in
  --serve)
    serve=1
    if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then
      port="$2"
      shift
    fi
    ;;
  --node) node=1 ;;
  --libs) libs_only=1 ;;
  -h | --help)
    sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
  *)
    echo "web.sh: unknown option '$1' (try --help)" >&2
    exit 2
    ;;
  esac
  shift
done
if [ "$serve" = 1 ] && { [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; }; then
  echo "web.sh: port $port is not between 1 and 65535" >&2
  exit 2
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# --- Debian packages ------------------------------------------------------------------------------
pkgs=(emscripten nodejs cmake make dpkg-dev xz-utils python3 fonttools optipng webp pngquant)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web.sh: installing missing packages: ${missing[*]}"
  aptlog="$(mktemp)"
  if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
    >"$aptlog" 2>&1; then
    echo "web.sh: cannot install ${missing[*]} from Debian, and the browser build needs them (apt's output: $aptlog)" >&2
    exit 1
  fi
  rm -f "$aptlog"
fi
if ! command -v emcmake >/dev/null || ! command -v em++ >/dev/null; then
  echo "web.sh: Emscripten is not installed (Debian package 'emscripten'): cannot build for the browser" >&2
  exit 1
fi
# Debian's Emscripten runs its JavaScript tools with the machine's Node, whose modules live here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# --- source packages ------------------------------------------------------------------------------
srcpkgs=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype box2d googletest)

# Adds deb-src lines for the suites the machine already installs from, once.
ensure_deb_src() {
  if apt-get source -qq --print-uris libsdl2 2>/dev/null | grep -q '\.dsc'; then return 0; fi
  local list=/etc/apt/sources.list.d/velmora-deb-src.sources
  echo "web.sh: adding deb-src entries ($list) so the libraries can be built from Debian's sources"
  local tmp
  tmp="$(mktemp)"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
  fi
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp.list" || true
    [ -s "$tmp.list" ] && $SUDO cp "$tmp.list" /etc/apt/sources.list.d/velmora-deb-src.list
    rm -f "$tmp.list"
  fi
  [ -s "$tmp" ] && $SUDO cp "$tmp" "$list"
  rm -f "$tmp"
  $SUDO apt-get update -qq
  if ! apt-get source -qq --print-uris libsdl2 2>/dev/null | grep -q '\.dsc'; then
    echo "web.sh: Debian's source packages are not reachable (apt-get source libsdl2 fails)" >&2
    exit 1
  fi
}

# The .dsc name of each source package (it carries the exact version apt would fetch).
dsc_of() { apt-get source -qq --print-uris "$1" | awk '/\.dsc/ {gsub(/\x27/, "", $2); print $2; exit}'; }

# --- the WebAssembly libraries --------------------------------------------------------------------
# Every option here is part of the cache key (the function's own text is hashed).
build_libs() {
  local src="$1" prefix="$2" work="$3"
  # Optimised for size (-Os): the page downloads every byte of them, and their time in a frame is small
  # beside the game's and the browser's. Box2D, which steps every frame, stays optimised for speed.
  local common=(-DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -Wno-dev)
  one() { # name source-dir cmake-options...
    local name="$1" dir="$2"
    shift 2
    if ! { emcmake cmake -S "$dir" -B "$work/$name" "${common[@]}" "$@" &&
      cmake --build "$work/$name" -j"$jobs" && cmake --install "$work/$name"; } >"$work/$name.log" 2>&1; then
      echo "web.sh: building $name for WebAssembly failed; last lines of $work/$name.log:" >&2
      tail -n 30 "$work/$name.log" >&2
      return 1
    fi
    echo "web.sh:   built $name"
  }
  # The game's fonts are TrueType: FreeType registers only the modules that read, hint and draw them
  # (the others, never referenced, stay out of the link).
  cat >"$src/freetype/include/freetype/config/ftmodule.h" <<'EOF'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
EOF
  # SDL itself and what needs nothing but the compiler, side by side. SDL without YUV textures: the game
  # shows no video, and its renderer would otherwise compile eleven more shaders at the page's start.
  one sdl2 "$src/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_C_FLAGS=-DSDL_HAVE_YUV=0 &
  local p1=$!
  one freetype "$src/freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON &
  local p2=$!
  one box2d "$src/box2d" -DCMAKE_BUILD_TYPE=Release -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF &
  local p3=$!
  one googletest "$src/googletest" -Dgtest_disable_pthreads=ON -DBUILD_GMOCK=ON &
  local p4=$!
  local ok=1
  for p in $p1 $p2 $p3 $p4; do wait "$p" || ok=0; done
  [ "$ok" = 1 ] || return 1
  # The SDL add-ons: PNG through the bundled stb loader, OGG through the bundled stb_vorbis.
  one sdl2_image "$src/libsdl2-image" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=ON \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SAVE=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF \
    -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
    -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
    -DSDL2IMAGE_XV=OFF &
  p1=$!
  one sdl2_ttf "$src/libsdl2-ttf" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF &
  p2=$!
  one sdl2_mixer "$src/libsdl2-mixer" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB \
    -DSDL2MIXER_WAVE=ON &
  p3=$!
  for p in $p1 $p2 $p3; do wait "$p" || ok=0; done
  [ "$ok" = 1 ]
}

cache_base="${VELMORA_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora/web}"
mkdir -p "$cache_base"

# Checks a finished cache folder against the manifest written when it was made.
cache_intact() {
  local dir="$1"
  [ -f "$dir/complete" ] && [ -s "$dir/manifest" ] && [ -f "$dir/prefix/lib/libSDL2.a" ] &&
    (cd "$dir/prefix" && sha256sum --quiet --strict -c ../manifest >/dev/null 2>&1)
}

ensure_libs() {
  ensure_deb_src
  local dscs=() p
  for p in "${srcpkgs[@]}"; do dscs+=("$(dsc_of "$p")"); done
  local key
  key="$({
    printf '%s\n' "${dscs[@]}"
    em++ --version | sed -n 1p
    declare -f build_libs
  } | sha256sum | cut -c1-16)"
  libdir="$cache_base/libs-$key"
  # One builder at a time per machine: others wait and then find the folder made.
  exec 8>"$cache_base/lock"
  flock 8
  if cache_intact "$libdir"; then
    flock -u 8
    return 0
  fi
  if [ -e "$libdir" ]; then
    echo "web.sh: the library cache $libdir is damaged or incomplete; rebuilding it"
    rm -rf "$libdir"
  fi
  echo "web.sh: building the WebAssembly libraries into $libdir (once; takes a few minutes)"
  # The folder is only trusted once 'complete' and its manifest are written, so a build that stops
  # half-way is found and redone on the next run.
  mkdir -p "$libdir/src" "$libdir/work"
  (cd "$libdir/src" && apt-get source -qq "${srcpkgs[@]}" >"$libdir/work/apt-source.log" 2>&1) || {
    echo "web.sh: apt-get source failed:" >&2
    tail -n 20 "$libdir/work/apt-source.log" >&2
    exit 1
  }
  for p in "${srcpkgs[@]}"; do
    local d
    d="$(find "$libdir/src" -maxdepth 1 -mindepth 1 -type d -name "$p-[0-9]*" | head -n 1)"
    [ -n "$d" ] || {
      echo "web.sh: the source of $p did not unpack" >&2
      exit 1
    }
    mv "$d" "$libdir/src/$p"
  done
  build_libs "$libdir/src" "$libdir/prefix" "$libdir/work" || exit 1
  rm -rf "$libdir/src" "$libdir/work"
  printf '%s\n' "${dscs[@]}" >"$libdir/versions"
  (cd "$libdir/prefix" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$libdir/manifest"
  touch "$libdir/complete"
  flock -u 8
}

ensure_libs
echo "web.sh: libraries in $libdir"
[ "$libs_only" = 1 ] && exit 0

prefix="$libdir/prefix"
emflags=(-DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -Wno-dev)

# Configures (with a preset of CMakePresets.json) and builds one Emscripten build in build/NAME, its
# logs beside it: em_build PRESET NAME WHAT ARGS...
em_build() {
  local preset="$1" name="$2" what="$3"
  shift 3
  mkdir -p "$root/build"
  # CMake keeps the libraries it found in its cache: a build made against another library folder (an
  # older recipe) is configured afresh, or it would go on linking the old libraries.
  if [ "$(cat "$root/build/$name/.velmora-libs" 2>/dev/null)" != "$prefix" ]; then
    rm -rf "$root/build/$name/CMakeCache.txt" "$root/build/$name/CMakeFiles"
  fi
  (cd "$root" && emcmake cmake --preset "$preset" "$@" "${emflags[@]}") \
    >"$root/build/$name.configure.log" 2>&1 || {
    tail -n 30 "$root/build/$name.configure.log" >&2
    exit 1
  }
  echo "$prefix" >"$root/build/$name/.velmora-libs"
  cmake --build "$root/build/$name" -j"$jobs" >"$root/build/$name.build.log" 2>&1 || {
    grep -E -A5 'error|Error' "$root/build/$name.build.log" | head -n 40 >&2
    echo "web.sh: $what failed (full log: build/$name.build.log)" >&2
    exit 1
  }
}

# --- the headless game for Node (tests) -----------------------------------------------------------
if [ "$node" = 1 ]; then
  echo "web.sh: building the headless game for Node into build/web-node/"
  em_build web-node web-node "the Node build" -DVELMORA_WEB_NODE=ON
fi

# --- the page's assets: the game's assets made small ----------------------------------------------
# The sounds stay as they are (the asset generator writes them as mono 22050 Hz Vorbis, and the music's
# cymbals reach up to that rate's limit: a lower rate or quality would be heard); the fonts keep only
# the characters the game writes; the sprites become small WebP (tools/web_sprites.py).
# Redone when an asset or this recipe changes.
stage="$root/build/web-assets"
# Printable ASCII, Latin-1, dashes/quotes/ellipsis/bullets, arrows, the math signs the texts use and the
# check mark and cross the ad placeholder draws.
font_chars="U+0020-007E,U+00A0-00FF,U+2010-2027,U+2030-205E,U+2190-2199,U+2212,U+2248,U+2260,U+2264,U+2265,U+2713,U+2715,U+FFFD"
# Every character beyond ASCII that the game's code writes in a string must be in the subset, or the
# page draws nothing in its place.
python3 - "$root/src" "$font_chars" <<'PY' || exit 1
import pathlib, re, sys
src, ranges = pathlib.Path(sys.argv[1]), sys.argv[2]
keep = set()
for r in ranges.split(','):
    a, _, b = r.removeprefix('U+').partition('-U+' if '-U+' in r else '-')
    keep.update(range(int(a, 16), int(b or a, 16) + 1))
missing = {}
literal = re.compile(rb'"((?:[^"\\\n]|\\.)*)"')
for f in sorted(list(src.rglob('*.cpp')) + list(src.rglob('*.h'))):
    for n, line in enumerate(f.read_bytes().splitlines(), 1):
        for m in literal.finditer(line):
            raw = re.sub(rb'\\x([0-9A-Fa-f]{2})', lambda x: bytes([int(x.group(1), 16)]), m.group(1))
            for ch in raw.decode('utf-8', 'replace'):
                if ord(ch) > 0x7E and ord(ch) not in keep:
                    missing.setdefault(ch, f'{f.relative_to(src.parent)}:{n}')
for ch, where in missing.items():
    print(f'web.sh: {where} writes U+{ord(ch):04X}, which the page font subset leaves out (add it to font_chars)', file=sys.stderr)
sys.exit(1 if missing else 0)
PY
stage_assets() {
  local out="$1"
  rm -rf "$out"
  mkdir -p "$out"
  cp -r "$root/assets/." "$out/"
  local f
  local chars="$font_chars"
  for f in "$out"/fonts/*.ttf; do
    [ -e "$f" ] || continue
    pyftsubset "$f" --unicodes="$chars" --layout-features='*' --no-hinting \
      --desubroutinize --output-file="$f.sub" || {
      echo "web.sh: subsetting the font $f failed" >&2
      return 1
    }
    mv "$f.sub" "$f"
  done
  find "$out/sprites" -name '*.png' -print0 | xargs -0 -r -P "$jobs" -n 4 optipng -quiet -o2 -strip all
  # The page's sprites are decoded by the browser, which reads WebP: each becomes the smallest of its
  # PNG, near-lossless WebP and a palette no less faithful (tools/web_sprites.py says how).
  python3 "$root/tools/web_sprites.py" "$out/sprites" "$jobs"
}
stage_key="$({
  cd "$root/assets" && find . -type f -print0 | sort -z | xargs -0 sha256sum
  sha256sum <"$root/tools/web_sprites.py"
  declare -f stage_assets
} | sha256sum | cut -c1-16)"
if [ "$(cat "$stage/.key" 2>/dev/null)" != "$stage_key" ]; then
  echo "web.sh: preparing the assets for the page (font subsets, sprites as small WebP)"
  stage_assets "$stage.new" || exit 1
  rm -rf "$stage"
  mv "$stage.new" "$stage"
  echo "$stage_key" >"$stage/.key"
fi

# --- what the first screen needs, and what follows it ---------------------------------------------
# The music, the sounds of a run's events and the explosion's frames are heard and seen only once a run
# is going (and its first seconds hold none of them): they leave the page's data file for one pack that the page
# fetches after the first frame (velmora-late.data) and writes into the same folder of the game's file
# system. The game reads their names in late.txt and waits for a file listed there instead of
# counting it missing.
late_files=(sounds/bgmusic.ogg sounds/carExplosionFinalSound.ogg sounds/deathBoom.ogg sounds/highScoreSound.ogg
  sounds/siren.ogg sounds/missleLaunch.ogg sounds/misslePick.ogg sounds/missleEmpty.ogg sounds/shieldup.ogg
  sounds/shielddown.ogg sounds/shieldCarHit.ogg sounds/x2pickSound.ogg sounds/x3pickSound.ogg sounds/x5pickSound.ogg)
for i in 0 1 2 3 4 5 6 7; do late_files+=("sprites/explosion_$i.webp"); done
first="$root/build/web-first"
first_key="$stage_key $(printf '%s\n' "${late_files[@]}" | sha256sum | cut -c1-16)"
if [ "$(cat "$first/.key" 2>/dev/null)" != "$first_key" ]; then
  rm -rf "$first"
  cp -r "$stage" "$first"
  for f in "${late_files[@]}"; do
    [ -f "$first/$f" ] || {
      echo "web.sh: $f, meant to follow the first frame, is not among the page's assets" >&2
      exit 1
    }
    rm "$first/$f"
  done
  printf '%s\n' "${late_files[@]}" >"$first/late.txt"
  echo "$first_key" >"$first/.key"
fi
# The pack: one line of JSON naming each file and its size, then the files' bytes one after another.
late_pack="$root/build/velmora-late.data"
python3 - "$stage" "$late_pack" "${late_files[@]}" <<'PY' || exit 1
import json, pathlib, sys
src, out, names = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3:]
blobs = [(src / n).read_bytes() for n in names]
head = json.dumps([{'path': n, 'size': len(b)} for n, b in zip(names, blobs)], separators=(',', ':'))
out.write_bytes(head.encode() + b'\n' + b''.join(blobs))
PY

# --- the page's game ------------------------------------------------------------------------------
echo "web.sh: building the game for the page"
em_build web web-cmake "the page build" -DVELMORA_WEB_NODE=OFF -DVELMORA_WEB_ASSETS="$first"

# --- build/web/: exactly what a static host serves ------------------------------------------------
out="$root/build/web"
rm -rf "$out.new"
mkdir -p "$out.new"
cp "$root/build/web-cmake/velmora.js" "$root/build/web-cmake/velmora.wasm" "$root/build/web-cmake/velmora.data" "$out.new/"
cp "$late_pack" "$out.new/"
cp "$root/web/index.html" "$root/web/page.js" "$root/web/manifest.webmanifest" "$out.new/"
python3 "$root/tools/web_icons.py" "$root/assets/sprites/blueCarSprite.png" "$out.new"
optipng -quiet -o5 -strip all "$out.new/icon-192.png" "$out.new/icon-512.png"
# The service worker is named after the build, so a new build replaces the offline copy.
build_id="$(cd "$out.new" && cat index.html page.js manifest.webmanifest velmora.js velmora.wasm velmora.data velmora-late.data | sha256sum | cut -c1-12)"
# (Not the 512-pixel icon: only installing the game reads it, and the browser fetches it then.)
shell='["./", "page.js", "manifest.webmanifest", "icon-192.png"]'
sed -e "s|@BUILD@|$build_id|" -e "s|@SHELL@|$shell|" "$root/web/sw.js" >"$out.new/sw.js"
rm -rf "$out"
mv "$out.new" "$out"

# Sizes as a browser downloads them (gzip, as static hosts serve them).
total=0
later=0
printf 'web.sh: build/web/ (%s):\n' "$build_id"
for f in "$out"/*; do
  raw=$(stat -c %s "$f")
  gz=$(gzip -9 -c "$f" | wc -c)
  note=""
  # The big icon is fetched only when the game is installed, not on a visit; the late pack after the
  # first frame.
  case "$(basename "$f")" in
  icon-512.png) note=" (on installing)" ;;
  velmora-late.data)
    note=" (after the first frame)"
    later=$((later + gz))
    ;;
  *) total=$((total + gz)) ;;
  esac
  printf '  %-22s %9d bytes, %9d gzipped%s\n' "$(basename "$f")" "$raw" "$gz" "$note"
done
printf '  %-22s %9s        %9d gzipped (first visit, up to the first frame)\n' "total" "" "$total"
printf '  %-22s %9s        %9d gzipped (with what follows the first frame)\n' "" "" "$((total + later))"
echo "$total" >"$root/build/web-size.txt"

if [ "$serve" = 1 ]; then
  echo "web.sh: serving build/web on http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
fi
echo "web.sh: done. Serve it with: python3 -m http.server --bind 127.0.0.1 --directory build/web 8080"
echo "        then open http://127.0.0.1:8080/ (tools/web.sh --serve does both)"
