#!/usr/bin/env bash
# Installs the dependencies, builds Depotrix and starts it from its program folder (with the
# sample account set registered when the folder lists none).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# What it starts and nothing more: the program, its SQL tool and the program folder's files (the
# template of new account sets, the sample, the print templates). The tests and the benchmarks
# are the test command's to build.
DPX_BUILD_DIR=build DPX_BUILD_TARGETS="depotrix dpxsql dpx_programfolder dpx_template dpx_sample dpx_prt" \
  ./scripts/build.sh -DDPX_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
# A first start lists the sample account set, so that there is something to log in to.
./scripts/first-accountset.sh build/bin
exec ./build/bin/depotrix "$@"
