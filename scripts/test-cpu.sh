#!/usr/bin/env bash
# The processor time of CTest entries, one at a time: the entry's own processes (the test
# program and what it starts) and the test servers' (their backends and background work).
#   scripts/test-cpu.sh BUILD_DIR PG_FOLDER [PG_FOLDER_CHINESE] -- ENTRY...
# PG_FOLDER is the folder tests/pgserver.sh started the test server in (its address is read
# from DPX_PG_ADDRESS, and DPX_PG_ADDRESS_CHINESE for the second one). Prints a line an entry:
# its name, the test's user+system seconds, the servers' seconds, and the wall seconds.
# The servers' time is their processes' own and that of the processes they have ended and
# waited for, from /proc: run nothing else on the servers meanwhile.
set -euo pipefail
build=${1:?build folder}
shift
folders=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  folders+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
tick=$(getconf CLK_TCK)

# Clock ticks of a process and of the children it has waited for.
ticks_of() {
  awk '{ sub(/.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0
}
# Clock ticks of the servers: each server's first process, the processes it has waited for,
# and those still running.
server_ticks() {
  local total=0 f pm child
  for f in "${folders[@]}"; do
    pm=$(head -1 "$f/data/postmaster.pid")
    total=$(( total + $(ticks_of "$pm") ))
    for child in $(cat "/proc/$pm/task/$pm/children" 2>/dev/null); do
      total=$(( total + $(ticks_of "$child") ))
    done
  done
  echo "$total"
}
# Waits until the servers run no backend but their own background processes (a test's
# sessions end a moment after the test does).
settle() {
  local f pm n
  for f in "${folders[@]}"; do
    pm=$(head -1 "$f/data/postmaster.pid")
    for _ in $(seq 1 200); do
      n=$(ps --ppid "$pm" -o args= | grep -c 'postgres: .* 127\.0\.0\.1' || true)
      [ "$n" -eq 0 ] && break
      sleep 0.05
    done
  done
}

printf '%-36s %10s %10s %8s\n' entry test_cpu_s server_s wall_s
for entry in "$@"; do
  settle
  before=$(server_ticks)
  start=$(date +%s.%N)
  cpu=$( (cd "$build" && QT_QPA_PLATFORM=offscreen ctest -R "^${entry}\$" --timeout 900 >"/tmp/test-cpu-$entry.log" 2>&1 || echo "FAILED $entry" >&2
          times) | awk -v t="$tick" 'NR == 2 { split($1, u, "m"); split($2, s, "m");
              printf "%.1f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
  end=$(date +%s.%N)
  settle
  after=$(server_ticks)
  printf '%-36s %10s %10.1f %8.1f\n' "$entry" "$cpu" "$(echo "($after - $before) / $tick" | bc -l)" "$(echo "$end - $start" | bc -l)"
done
