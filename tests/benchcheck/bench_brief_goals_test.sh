#!/usr/bin/env bash
# The check of a brief benchmark run (scripts/bench-brief-goals.sh, run by bench-check.sh) on
# small outputs of the form Google Benchmark writes, against the goals of goals.txt beside this
# file: a figure up to twice a "<=" limit (down to half a ">=" one) passes, one beyond fails, as
# does a brief goal without a figure; a goal not marked brief is not checked.
#   tests/benchcheck/bench_brief_goals_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../../scripts/bench-brief-goals.sh
work=$(mktemp -d /tmp/dpxbenchgoals.XXXXXX)
trap 'rm -rf "$work"' EXIT

# output FILE GROWTH CLIENTS RAW: one program's output with the three runs (a figure given as
# "-" is left out of its run; a run given as "x" is left out of the output).
output() {
  local runs=() names=("BM_Growth/iterations:1" "BM_Clients/8/real_time" "BM_Raw/iterations:3")
  local counters=(growth x_1client ratio) values=("$2" "$3" "$4") i
  for i in 0 1 2; do
    case ${values[$i]} in
      x) ;;
      -) runs+=("{\"run_name\": \"${names[$i]}\", \"run_type\": \"iteration\"}") ;;
      *) runs+=("{\"run_name\": \"${names[$i]}\", \"run_type\": \"iteration\", \"${counters[$i]}\": ${values[$i]}}") ;;
    esac
  done
  local IFS=,
  echo "{\"context\": {\"load_avg\": [1.0]}, \"benchmarks\": [${runs[*]}]}" >"$1"
}

failures=0
# case NAME WANT GROWTH CLIENTS RAW: WANT is pass or fail.
case_() {
  local name=$1 want=$2 dir=$work/$1
  mkdir -p "$dir"
  output "$dir/bench.json" "$3" "$4" "$5"
  local got=pass
  "$check" "$dir" "$here/goals.txt" >"$dir/log" 2>&1 || got=fail
  if [ "$got" != "$want" ]; then
    echo "FAILED: $name: the check should $want, it did $got; its output:"
    cat "$dir/log"
    failures=$((failures + 1))
  else
    echo "ok: $name ($got)"
  fi
}

case_ "at the limits"                    pass 11   3    1.2
case_ "within twice the limits"          pass 21.9 1.55 1.2
case_ "at twice the limits"              pass 22   1.5  1.2
case_ "a growth over twice its limit"    fail 22.1 3    1.2
case_ "a growth twenty times its limit"  fail 220  3    1.2
case_ "clients under half their limit"   fail 11   1.4  1.2
case_ "a brief goal without a figure"    fail -    3    1.2
case_ "a brief goal without its run"     fail 11   x    1.2
case_ "a goal not kept by a brief run"   pass 11   3    50
# Two outputs: a figure is taken from whichever holds it.
mkdir -p "$work/split"
output "$work/split/a.json" 11 x x
output "$work/split/b.json" x 3 1.2
if "$check" "$work/split" "$here/goals.txt" >"$work/split.log" 2>&1; then
  echo "ok: figures in two outputs (pass)"
else
  echo "FAILED: figures in two outputs: the check should pass; its output:"
  cat "$work/split.log"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
