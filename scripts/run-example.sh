#!/usr/bin/env bash
# Installs what is needed, builds, and runs the criticism on the bundled
# example data: the catalogue beside the executables (the program folder) and
# the risks and claims files of examples/data. Shows the report as UTF-8.
set -euo pipefail
source "$(dirname "$0")/deps.sh"
kvr_install_deps
kvr_build "$KVR_ROOT/build"
cd "$KVR_ROOT"
LC_ALL=${LC_ALL:-pt_BR.UTF-8} "$KVR_ROOT/build/bin/kvr-cli" criticar \
  examples/data/riscos.dbf examples/data/sinistros.dbf
