#!/usr/bin/env bash
# The browser build's tests: the build itself (tools/web.sh, libraries from the cache after the first
# time), number text under Node, every scenario and the autopilot under Node against the native build,
# and the page played in Debian's Chromium.
#   tests/web/run.sh NATIVE_VELMORA [SCREENSHOT_DIR]
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ $# -lt 1 ] || [ ! -x "$1" ]; then
  echo "web: usage: tests/web/run.sh NATIVE_VELMORA [SCREENSHOT_DIR] (no native game at '${1:-}')" >&2
  exit 2
fi
# The scenarios run from a scratch folder: the paths must not depend on where this was started.
native="$(realpath "$1")"
shots="$(realpath -m "${2:-$root/build/web-screenshots}")"
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
status=0

echo "== web: tools/web.sh --node (the page into build/web, the Node build into build/web-node)"
if ! bash "$root/tools/web.sh" --node; then
  echo "web: the browser build failed; the web tests cannot run"
  exit 1
fi

echo "== web: the page's sprites against assets/"
python3 "$root/tools/web_sprites.py" --check "$root/assets/sprites" "$root/build/web-assets/sprites" || status=1

echo "== web: number text under Node"
node --no-experimental-fetch "$root/build/web-node/float_chars_test.js" || status=1

echo "== web: scenarios and autopilot under Node, compared with the native build"
bash "$root/tests/web/node_scenarios.sh" "$native" "$root/build/web-node/velmora.js" "$root" || status=1

echo "== web: the page in Chromium"
if ! command -v chromium >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "web: installing Debian's chromium for the browser test"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends chromium >/dev/null ||
    { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends chromium >/dev/null; }
fi
if ! command -v chromium >/dev/null; then
  echo "web: Chromium (Debian package 'chromium') cannot be installed here, so the page is untested: failing"
  exit 1
fi
# puppeteer-core and Lighthouse from the committed lockfile (they drive the browser; they download none).
mods="$root/tests/web/node_modules"
lock_sum="$(sha256sum "$root/tests/web/package-lock.json" | cut -d' ' -f1)"
if [ "$(cat "$mods/.velmora-lock" 2>/dev/null)" != "$lock_sum" ]; then
  (cd "$root/tests/web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) || {
    echo "web: npm ci failed in tests/web; the browser test cannot run"
    exit 1
  }
  echo "$lock_sum" >"$mods/.velmora-lock"
fi
mkdir -p "$shots"
# Two runs' codes (SCORE:TICKS:CODE) made by the native autopilot on the page test's day, for its links.
VELMORA_PROOFS="$("$native" --headless --autoplay --daily 2026-12-26 --preset 1 --seconds 900 --runs 2 2>/dev/null |
    awk '/^run [0-9]+: score/ {s=$4; sub(",", "", s); for (i = 1; i < NF; i++) if ($i == "frames") f=$(i+1)} /^proof / {print s ":" f ":" $2}' |
    tr '\n' ' ')"
export VELMORA_PROOFS
(cd "$root/tests/web" && node browser_test.mjs "$root/build/web" "$root/tests/scenarios" "$shots") || status=1

# One Lighthouse run (about 15 s): accessibility, best practices, SEO and the first visit's bytes are
# checked; the performance score is printed beside its target.
echo "== web: Lighthouse on the built page"
(cd "$root/tests/web" && node lighthouse.mjs "$root/build/web" 1 "$root/build/lighthouse") || status=1
exit $status
