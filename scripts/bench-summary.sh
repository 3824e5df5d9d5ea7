#!/usr/bin/env bash
# Prints the table of performance goals from the JSON files scripts/bench.sh keeps (one per run
# label): for each goal the figure (the median over the repetitions, or the one run's figure where
# the benchmark takes its own median), the goal and whether it is met.
#   scripts/bench-summary.sh FOLDER
set -euo pipefail
out=${1:?folder of the benchmark JSON files}

# Every ratio is against a baseline measured in the same run (each benchmark's opening comment
# says what it is): the raw engines' own client libraries (SQLite, libpq) at the durability the
# program's commits have (write-ahead log flushed at every commit; the server at PostgreSQL's
# defaults, fsync and synchronous_commit on).
# The server audit against libpq writing the same rows is shown for information, with bounds
# of our own: a row at a time, libpq waits a round trip for each of the cycle's 1,458 rows,
# which the audit's grouped writes do not, so the audit must cost no more (<= 1); pipelined,
# libpq pays for little more than the rows, and the bound is that of the server audit against
# the embedded one (<= 3).
# The backup figures and the restore's growth are medians of three iterations in one run; a growth is
# the time of ten times the rows against the time of the rows, which a linear cost keeps near
# 10 (the bound, 11, leaves a little for the fixed cost being a smaller share of the larger).
# The ORDER BY of Chinese names in pinyin order is against the same ORDER BY by code point (the
# engines' BINARY and "C") on the same connection, medians of three in one run, by processor
# time (on the server the session's too: the sort runs there) and by elapsed time.
# The peak memory of a query is against the rows' data (8 bytes a number, a text's UTF-8 bytes).
# Held once, a row of its table takes about 165 bytes (three values of 32 bytes, the text's own
# block, the dataset's few bytes a record), 6.2 times its 26.6 bytes of data; the bound, 7,
# leaves a little for the statement's buffers, and a figure well above it means the rows are
# held more than once while the query opens.
# Beside each figure, the machine's load average over one minute as its run started and as it
# ended (other work on a shared machine slows what a figure times, and its baseline less or more).
# The goals: scripts/bench-goals.txt.
goals=$(grep -v '^#' "$(dirname "$0")/bench-goals.txt")

# Beside each figure, the machine's load average (1 minute): the benchmark's own "load" counter
# where it keeps one, else as its run started and as it ended (scripts/bench.sh keeps the end as
# LABEL.load).
printf '%-70s %10s %8s  %-9s %s\n' "figure" "median" "goal" "met" "load"
missed=0
while IFS='|' read -r label bench counter op limit _ what; do
  file="$out/$label.json"
  if [ ! -f "$file" ]; then
    printf '%-70s %10s %8s  %-9s %s\n' "$what" "-" "$op $limit" "not run" "-"
    continue
  fi
  load="$(jq -r '.context.load_avg[0] | if . == null then "-" else (. * 100 | round / 100) end' "$file")→$(cat "$out/$label.load" 2>/dev/null || echo -)"
  # The median row of a repeated benchmark, else its one run.
  value=$(jq -r --arg re "$bench" --arg c "$counter" '
      [.benchmarks[] | select(.run_name | test($re))] as $b
      | ([$b[] | select(.run_type == "aggregate" and .aggregate_name == "median")] | first)
        // ([$b[] | select(.run_type == "iteration")] | first)
      | if . == null then "-" else (.[$c] // "-") end' "$file")
  if [ "$value" = "-" ]; then
    met="no figure"
  elif awk -v v="$value" -v l="$limit" -v op="$op" 'BEGIN { exit !((op == "<=") ? v <= l : v >= l) }'; then
    met=yes
  else
    met=NO
    missed=$((missed + 1))
  fi
  [ "$value" = "-" ] || value=$(printf '%.3f' "$value")
  own=$(jq -r --arg re "$bench" '[.benchmarks[] | select(.run_name | test($re)) | .load // empty] | first // "-"' "$file")
  [ "$own" = "-" ] || load=$(printf '%.2f' "$own")
  printf '%-70s %10s %8s  %-9s %s\n' "$what" "$value" "$op $limit" "$met" "$load"
done <<<"$goals"
echo "goals missed: $missed"
