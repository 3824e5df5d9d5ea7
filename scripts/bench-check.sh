#!/usr/bin/env bash
# Runs every benchmark program built in BUILD_DIR once, briefly, as a check that each runs to its
# end and that no gross regression came in: one iteration over small data (DPX_BENCH_BRIEF,
# bench/brief.h), on the embedded engine and on a private PostgreSQL server started for the
# check (with the tests' settings). Meant for the sanitized build of the tests (scripts/test.sh
# --sanitize), where the benchmarks are built beside the tests, which builds them here first (they are not part of its
# default target). Exits non-zero when a program fails or does not finish within its time, or
# when a figure of a goal marked "brief" in scripts/bench-goals.txt misses the goal by more than
# twice (the growths and counts, which a brief run keeps; see there); scripts/bench.sh gives the
# figures of every goal.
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
  if timeout 600 "$prog" --benchmark_repetitions=1 --benchmark_min_time=0.01 --benchmark_out="$logs/$name.json" \
       --benchmark_out_format=json >"$logs/$name.log" 2>&1; then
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

# The goals a brief run keeps, each at twice its limit.
./scripts/bench-brief-goals.sh "$logs"
