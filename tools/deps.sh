#!/usr/bin/env bash
# Installs the Debian packages VELMORA needs to build, test and play, if any are missing.
set -euo pipefail
pkgs=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libbox2d-dev
      libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
      libstb-dev libvorbis-dev fonts-dejavu-core xvfb xauth dpkg-dev clang-14 libclang-rt-14-dev
      libtsan2 clang-format-14 shellcheck git)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "velmora: installing missing packages: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
