#!/usr/bin/env bash
# Runs every benchmark program built in BUILD_DIR once, briefly, as a check that each runs to its
# end: one iteration over small data (DPX_BENCH_BRIEF, bench/brief.h), on the embedded engine and
# on a private PostgreSQL server started for the check (with the tests' settings: the figures
# are not looked at). Meant for the test build, where the benchmarks are built beside the tests
# (sanitizers on), which builds them here first (they are not part of its default target). Exits non-zero when a program fails or does not finish within its time;
# scripts/bench.sh gives the figures.
#   scripts/bench-check.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?the build folder (e.g. build)}" && pwd)
cd "$(dirname "$0")/.."
cmake --build "$build" -j "$(nproc)" --target benchmarks
shopt -s nullglob
progs=()
for f in "$build"/bench/bench_*; do   # the programs, not the build's folders beside them
  [ -f "$f" ] && [ -x "$f" ] && progs+=("$f")
done
[ ${#progs[@]} -gt 0 ] || { echo "bench-check: no benchmark programs in $build/bench" >&2; exit 1; }

pgdir=$(mktemp -d /tmp/dpxpg.XXXXXX)
pgserver=$PWD/tests/pgserver.sh
logs=$(mktemp -d /tmp/dpxbenchcheck.XXXXXX)
trap '"$pgserver" stop "$pgdir"; rm -rf "$logs"' EXIT
DPX_PG_ADDRESS=$("$pgserver" start "$pgdir")
export DPX_PG_ADDRESS DPX_BENCH_BRIEF=1 QT_QPA_PLATFORM=offscreen

failed=()
for prog in "${progs[@]}"; do
  name=$(basename "$prog")
  start=$SECONDS
  # One repetition; min_time matters only to benchmarks without a fixed iteration count.
  if timeout 600 "$prog" --benchmark_repetitions=1 --benchmark_min_time=0.01 >"$logs/$name.log" 2>&1; then
    echo "bench-check: $name ran to its end ($((SECONDS - start)) s)"
  else
    echo "bench-check: $name FAILED ($((SECONDS - start)) s); its output:" >&2
    tail -n 40 "$logs/$name.log" >&2
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "bench-check: did not run to the end: ${failed[*]}" >&2
  exit 1
fi
echo "bench-check: ${#progs[@]} benchmark programs ran to their end"
