#!/usr/bin/env bash
# Lists the test-only symbols that the shipped programs (depotrix, dpxsql, depotrix-setup) of a
# build carry, as nm -C shows their defined symbols, by the patterns of
# scripts/test-only-symbols.txt. Exits non-zero when any is found, but for those the list marks
# "pending" (listed only). A program not built is passed over; none built at all is a failure.
#   scripts/check-test-symbols.sh [BUILD_DIR]     (default build/, or $DPX_BUILD_DIR)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-${DPX_BUILD_DIR:-$here/../build}}
list=$here/test-only-symbols.txt

refused=()
pending=()
while IFS= read -r line; do
  case "$line" in
    '' | '#'*) ;;
    'pending '*) pending+=("${line#pending }") ;;
    *) refused+=("$line") ;;
  esac
done <"$list"

# The patterns of one kind as one expression, each alternative in parentheses.
either() {
  local out="" p
  for p in "$@"; do out+="${out:+|}($p)"; done
  printf '%s' "$out"
}
refusedRe=$(either "${refused[@]}")
pendingRe=$(either "${pending[@]}")

checked=0
found=0
for program in "$build/bin/depotrix" "$build/bin/dpxsql" "$build/depotrix-setup"; do
  [ -x "$program" ] || continue
  checked=$((checked + 1))
  # The demangled names of the symbols the program defines (the third field on: names hold blanks).
  names=$(nm -C --defined-only "$program" | cut -d' ' -f3- | grep -v '^__odr_asan' | sort -u)
  bad=$(grep -E -- "$refusedRe" <<<"$names" || true)
  known=""
  [ -n "$pendingRe" ] && known=$(grep -E -- "$pendingRe" <<<"$names" | grep -v -E -- "$refusedRe" || true)
  name=$(basename "$program")
  if [ -n "$bad" ]; then
    found=$((found + $(wc -l <<<"$bad")))
    echo "$name: test-only symbols:"
    sed 's/^/  /' <<<"$bad"
  fi
  if [ -n "$known" ]; then
    echo "$name: test-only symbols still to be moved out (pending):"
    sed 's/^/  /' <<<"$known"
  fi
  [ -n "$bad" ] || echo "$name: no test-only symbol"
done
if [ "$checked" -eq 0 ]; then
  echo "no shipped program built in $build" >&2
  exit 1
fi
[ "$found" -eq 0 ]
