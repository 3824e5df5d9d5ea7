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
# label | benchmark (a regular expression on its run name) | counter | <= or >= | limit | what
goals=$(cat <<'EOF'
paging|^BM_PagedLoadEmbedded|ratio|<=|1.5|paged load of 100,000 rows vs SQLite reading them, embedded
paging|^BM_PagedLoadServer|ratio|<=|1.5|paged load of 100,000 rows vs libpq reading them, server
paging|^BM_PagedLoadServer|wall_ratio|<=|1.5|paged load of 100,000 rows vs libpq reading them, server (wall)
paging|^BM_PagedLoadServer|round_trips_per_page|<=|1|server: round trips per 20-row page
audit|^BM_AuditCycle|ratio|<=|1.3|audit of 100-line bills vs SQLite writing the same rows (CPU)
audit|^BM_AuditCycle|wall_ratio|<=|1.3|audit of 100-line bills vs SQLite writing the same rows (wall)
audit|^BM_AuditServer|ratio|<=|3|audit on the server vs on the embedded engine, both durable
audit|^BM_AuditServer|raw_ratio|<=|1|audit on the server vs libpq writing the same rows, a row at a time
audit|^BM_AuditServer|pipelined_ratio|<=|3|audit on the server vs libpq writing the same rows, pipelined
audit|^BM_AuditServer|round_trips_per_bill|<=|15|round trips to the server per 100-line bill
audit|^BM_AuditLength|exp_10_100|<=|1.15|audit time vs bill length, 10 to 100 lines (exponent)
audit|^BM_AuditLength|exp_100_1000|<=|1.15|audit time vs bill length, 100 to 1,000 lines (exponent)
history|^BM_AuditHistory/|ratio|<=|1.2|audit with 1,000,000 vs 1,000 ledger rows of history
history|^BM_AuditHistory/|reverse_ratio|<=|1.2|reversal with 100,000 vs 1,000 past bills, embedded
history|^BM_AuditHistory/|delete_ratio|<=|1.2|deletion with 100,000 vs 1,000 past bills, embedded
history|^BM_AuditHistoryServer/|reverse_ratio|<=|1.2|reversal with 100,000 vs 1,000 past bills, server
history|^BM_AuditHistoryServer/|delete_ratio|<=|1.2|deletion with 100,000 vs 1,000 past bills, server
clients|^BM_EmbeddedClients/2/separate:0|x_1client|>=|0.9|2 embedded clients, shared materials, vs 1
clients|^BM_EmbeddedClients/4/separate:0|x_1client|>=|0.9|4 embedded clients, shared materials, vs 1
clients|^BM_EmbeddedClients/8/separate:0|x_1client|>=|0.9|8 embedded clients, shared materials, vs 1
clients|^BM_EmbeddedClients/2/separate:1|x_1client|>=|0.9|2 embedded clients, separate materials, vs 1
clients|^BM_EmbeddedClients/4/separate:1|x_1client|>=|0.9|4 embedded clients, separate materials, vs 1
clients|^BM_EmbeddedClients/8/separate:1|x_1client|>=|0.9|8 embedded clients, separate materials, vs 1
clients|^BM_ServerClients/8/separate:1|x_1client|>=|3|8 server clients, separate materials, vs 1
engine|^BM_PostingMix|ratio|<=|1.3|T-SQL layer vs SQLite with prepared statements
query|^BM_QueryResultGrowth|form/plain|<=|1.5|query form over 100,000 rows vs the plain SELECT
memory|^BM_QueryPeakMemory|ratio|<=|7|peak memory of a 1,000,000-row query vs the rows' data
export|^BM_ExportDataSet|ratio|<=|1.5|spreadsheet export vs libxlsxwriter writing the same cells
close|^BM_PeriodCloseAgainstCopy|close/copy|<=|2|period close of 100,000 materials vs copying the rows
restore|^BM_Restore/|ratio|<=|2|restore of 2,000,000 ledger rows, server vs embedded engine
restore|^BM_RestoreGrowth|growth|<=|11|embedded restore, 2,000,000 vs 200,000 ledger rows (10x rows)
backup|^BM_ServerBackup|ratio|<=|2|server backup of 200,000 ledger rows vs pg_dump -Fc of the same set
backup|^BM_ServerBackup|ratio_2m|<=|2|server backup of 2,000,000 ledger rows vs pg_dump -Fc of the same set
backup|^BM_ServerBackup|plain_ratio|<=|2|server backup of 200,000 ledger rows vs pg_dump (plain) of the same set
backup|^BM_ServerBackup|growth|<=|11|server backup, 200,000 vs 20,000 ledger rows (10x rows)
backup|^BM_ServerBackup|growth_2m|<=|11|server backup, 2,000,000 vs 200,000 ledger rows (10x rows)
translation|^BM_LongExpression/0|seconds|<=|0.1|translation of a sum of 10,000 terms for the embedded engine (s)
translation|^BM_LongExpression/0|growth|<=|11|its time, 10,000 vs 1,000 terms (10x terms)
translation|^BM_LongCasts/0|growth|<=|11|the same of 10,000 vs 1,000 terms cast(1 as int), embedded
order|^BM_OrderByPinyinEmbedded|ratio|<=|2|ORDER BY of 100,000 Chinese names, pinyin vs code point, embedded
order|^BM_OrderByPinyinEmbedded|wall_ratio|<=|2|ORDER BY of 100,000 Chinese names, pinyin vs code point, embedded (wall)
order|^BM_OrderByPinyinServer|ratio|<=|2|ORDER BY of 100,000 Chinese names, pinyin vs code point, server
order|^BM_OrderByPinyinServer|wall_ratio|<=|2|ORDER BY of 100,000 Chinese names, pinyin vs code point, server (wall)
EOF
)

# Beside each figure, the machine's load average (1 minute): the benchmark's own "load" counter
# where it keeps one, else as its run started and as it ended (scripts/bench.sh keeps the end as
# LABEL.load).
printf '%-70s %10s %8s  %-9s %s\n' "figure" "median" "goal" "met" "load"
missed=0
while IFS='|' read -r label bench counter op limit what; do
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
