#!/usr/bin/env bash
# Configures and builds Depotrix into build/ (or $DPX_BUILD_DIR): everything, or only the targets
# that $DPX_BUILD_TARGETS names (separated by blanks).
# Extra CMake options may follow, e.g. scripts/build.sh -DDPX_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${DPX_BUILD_DIR:-build}
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "${gen[@]}" "$@"
else
  cmake -S . -B "$dir" "$@" >/dev/null
fi
targets=()
for t in ${DPX_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
