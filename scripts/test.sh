#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/deps.sh"
kvr_install_deps
# KVR_WERROR=ON (as CI sets it) makes compiler warnings fail the build.
kvr_build "$KVR_ROOT/build" -DKVR_WERROR="${KVR_WERROR:-OFF}"
cd "$KVR_ROOT/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
