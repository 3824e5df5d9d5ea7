#!/usr/bin/env bash
# Checks the figures of a brief run (bench-check.sh) against the goals marked "brief" in the
# goals file (scripts/bench-goals.txt unless given): each figure is that of the first run, in
# whichever JSON output of FOLDER holds it, whose name the goal's expression matches. Exits
# non-zero when a figure misses its goal by more than twice (above twice a "<=" limit, below half
# a ">=" one), or when a brief goal has no figure.
#   scripts/bench-brief-goals.sh FOLDER [GOALS]
set -euo pipefail
logs=${1:?folder of the benchmark JSON files}
goals=${2:-$(dirname "$0")/bench-goals.txt}
shopt -s nullglob
outputs=("$logs"/*.json)
[ ${#outputs[@]} -gt 0 ] || { echo "bench-check: no benchmark outputs in $logs" >&2; exit 1; }
missed=0
checked=0
while IFS='|' read -r _ bench counter op limit brief what; do
  [ "$brief" = brief ] || continue
  value=$(jq -rs --arg re "$bench" --arg c "$counter" '
      [.[].benchmarks[] | select(.run_name | test($re)) | select(.run_type == "iteration")] | first
      | if . == null then "-" else (.[$c] // "-") end' "${outputs[@]}")
  if [ "$value" = "-" ]; then
    echo "bench-check: no figure for: $what ($bench $counter)" >&2
    missed=$((missed + 1))
    continue
  fi
  checked=$((checked + 1))
  if awk -v v="$value" -v l="$limit" -v op="$op" 'BEGIN { exit !((op == "<=") ? v <= 2 * l : v >= l / 2) }'; then
    printf 'bench-check: %-75s %10.3f  goal %s %s\n' "$what" "$value" "$op" "$limit"
  else
    printf 'bench-check: %-75s %10.3f  goal %s %s: MISSED by more than twice\n' "$what" "$value" "$op" "$limit" >&2
    missed=$((missed + 1))
  fi
done < <(grep -v '^#' "$goals")
if [ $missed -gt 0 ]; then
  echo "bench-check: $missed goals missed by more than twice (or without a figure)" >&2
  exit 1
fi
echo "bench-check: $checked goals within twice their limits"
