#!/usr/bin/env bash
# Builds Depotrix's benchmarks without sanitizers (Release, into build-bench/ or $DPX_BENCH_DIR)
# and runs those that carry the program's performance goals, on the embedded engine and on a
# private PostgreSQL server running with PostgreSQL's default durability (fsync and
# synchronous_commit on, as a user's server runs; the tests' server does not flush). Each
# benchmark reports ratios against a baseline measured in the same run;
# this script keeps their JSON output in the build's artifacts/bench folder and ends with a table
# of every goal: the figure's median, the goal, and whether it is met.
#
# A figure that misses its goal is reported, not failed: the figures depend on the machine and
# on what else runs on it. A benchmark that does not run to its end (a crash, a lost row) fails
# the script.
#   scripts/bench.sh            every benchmark below
#   scripts/bench.sh paging     only the runs whose label contains "paging" (labels: paging,
#                               audit, length, history, clients, engine, query, memory, export, close,
#                               report, restore, backup, translation, order)
# DPX_BENCH_JOBS limits the build's parallel jobs (default: every processor), for a machine that
# others share.
set -euo pipefail
cd "$(dirname "$0")/.."
only=${1:-}
./scripts/install-deps.sh
dir=${DPX_BENCH_DIR:-build-bench}
benches=(bench_data_paging bench_stock_posting bench_concurrent_audit bench_engine bench_query_results
         bench_query_memory bench_excel_export bench_period_close bench_material_report)
benches+=(bench_restore bench_backup bench_translation bench_text_order)
gen=()
command -v ninja >/dev/null && [ ! -f "$dir/CMakeCache.txt" ] && gen=(-G Ninja)
cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DDPX_SANITIZE=OFF >/dev/null
# The benchmarks and the program folder's account-set template they start from; nothing else.
cmake --build "$dir" -j "${DPX_BENCH_JOBS:-$(nproc)}" --target dpx_programfolder dpx_template "${benches[@]}"
out="$dir/artifacts/bench"
mkdir -p "$out"

pgdir=$(mktemp -d /tmp/dpxpg.XXXXXX)
pgserver=$PWD/tests/pgserver.sh
trap '"$pgserver" stop "$pgdir"' EXIT
DPX_PG_ADDRESS=$("$pgserver" start "$pgdir" durable)
export DPX_PG_ADDRESS
export QT_QPA_PLATFORM=offscreen

failed=()
# run LABEL PROGRAM [ARGS...]: one benchmark program, its JSON kept as $out/LABEL.json.
run() {
  local label=$1 prog=$2
  shift 2
  [ -z "$only" ] || [[ "$label" == *"$only"* ]] || return 0
  echo "== $prog $*"
  if ! "$dir/bench/$prog" --benchmark_counters_tabular=true --benchmark_out="$out/$label.json" \
         --benchmark_out_format=json "$@"; then
    failed+=("$label")
  fi
  # The machine's load as the run ended, beside the one its JSON keeps from its start.
  cut -d' ' -f1 /proc/loadavg >"$out/$label.load"
}

# Benchmarks whose figure is one run's ratio are repeated three times for the median; those that
# take the median of their own three iterations run once.
run paging bench_data_paging --benchmark_repetitions=3
run audit bench_stock_posting --benchmark_repetitions=3 --benchmark_filter='BM_Audit(Cycle|Server|Length)/'
# The long bills (on each engine) take their own mean of three iterations, run once.
run length bench_stock_posting --benchmark_filter='BM_AuditLength(Server|Embedded)'
run history bench_stock_posting --benchmark_repetitions=3 --benchmark_filter=BM_AuditHistory
run clients bench_concurrent_audit
run engine bench_engine --benchmark_repetitions=3
run query bench_query_results --benchmark_repetitions=3
run memory bench_query_memory --benchmark_repetitions=3
run export bench_excel_export --benchmark_repetitions=3
run close bench_period_close --benchmark_repetitions=3
run report bench_material_report --benchmark_repetitions=3
run restore bench_restore
run backup bench_backup
run translation bench_translation
run order bench_text_order

./scripts/bench-summary.sh "$out"
if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: did not run to the end: ${failed[*]}" >&2
  exit 1
fi
