#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job on the bundled
# example data.
set -euo pipefail
source "$(dirname "$0")/deps.sh"
kvr_install_deps
kvr_build "$KVR_ROOT/build"
"$KVR_ROOT/build/bin/kvr-cli" dump "$KVR_ROOT/examples/data/tabelas.dbf"
