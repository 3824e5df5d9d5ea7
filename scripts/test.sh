#!/usr/bin/env bash
# Installs the dependencies, builds Depotrix and runs every test under CTest.
#   scripts/test.sh              a plain build (into build/): the program's code at -O1, with
#                                its assertions, the tests' at -O0, neither with debugging
#                                information
#   scripts/test.sh --sanitize   the same tests on a build with AddressSanitizer and
#                                UndefinedBehaviorSanitizer (into build-sanitize/), as CI runs
#                                them besides
# $DPX_BUILD_DIR names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=OFF
case "${1:-}" in
  --sanitize) sanitize=ON ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh
if [ "$sanitize" = ON ]; then
  export DPX_BUILD_DIR=${DPX_BUILD_DIR:-build-sanitize}
  ./scripts/build.sh -DDPX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
else
  export DPX_BUILD_DIR=${DPX_BUILD_DIR:-build}
  ./scripts/build.sh -DDPX_SANITIZE=OFF -DDPX_TESTS_O0=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g0"
fi
# A private PostgreSQL server for the server engine's tests; a server that does not start fails the run.
# A second one speaks Chinese (its lc_messages zh_CN.UTF-8), for the tests that read the
# server's errors as a server installed in Chinese words them.
pgdir=$(mktemp -d /tmp/dpxpg.XXXXXX)
pgdirzh=$(mktemp -d /tmp/dpxpgzh.XXXXXX)
pgserver=$PWD/tests/pgserver.sh
trap '"$pgserver" stop "$pgdir"; "$pgserver" stop "$pgdirzh"' EXIT
DPX_PG_ADDRESS=$("$pgserver" start "$pgdir")
DPX_PG_ADDRESS_CHINESE=$("$pgserver" start "$pgdirzh" chinese)
export DPX_PG_ADDRESS DPX_PG_ADDRESS_CHINESE
(
  cd "$DPX_BUILD_DIR"
  export QT_QPA_PLATFORM=offscreen
  # Twice as many test programs as cores: the server's tests wait on the server and the
  # embedded engine's on the disk, and another program uses the core meanwhile.
  ctest --output-on-failure -j "$(( $(nproc) * 2 ))" --timeout 900
)
# Pictures of the program on a virtual display, kept with the build's artifacts.
./scripts/screenshots.sh "$DPX_BUILD_DIR"
