#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages the build and the tests need,
# skipping those already installed. Sourced by the other scripts.
set -euo pipefail

KVR_PACKAGES=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libcli11-dev libfmt-dev nlohmann-json3-dev
  # Qt's own texts (dialogs, menus, buttons) in Brazilian Portuguese
  qt6-translations-l10n
  # independent readers of the same file formats, used as test oracles
  python3 python3-dbfread pgdbf libdbd-xbase-perl
  # the JSON report checked against its schema
  python3-jsonschema
  # the window under a real X server, for the screenshot
  xvfb xauth xdotool imagemagick
  # free fonts metric-compatible with the window's Windows fonts
  fonts-liberation2
  # the fuzz targets
  clang-14 libclang-rt-14-dev
  # the Debian package (cpack -G DEB works out its dependencies with dpkg-shlibdeps)
  dpkg-dev
  # the findings workbook (its zip assembled with minizip), and a reader that checks it
  libxlsxwriter-dev libminizip-dev zlib1g-dev python3-openpyxl
  # the HTML report: its template engine, and a browser and PDF reader that check it
  libkainjow-mustache-dev chromium poppler-utils
  # SHA-256 of the inputs; the JSON Lines findings loaded into a database in the tests
  libssl-dev sqlite3
)

kvr_install_deps() {
  local missing=()
  for p in "${KVR_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

kvr_build() {  # kvr_build BUILD_DIR [cmake options...]
  local dir=$1
  shift
  cmake -S "$KVR_ROOT" -B "$dir" "$@"
  cmake --build "$dir" -j "$(nproc)"
}

KVR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
