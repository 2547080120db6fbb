#!/usr/bin/env bash
# Share of the validation suite's instructions spent inside the candidate, counted by callgrind
# (instruction counts do not depend on the machine's load):
#   perf/suite_share.sh [entry] [test]     default: entry 0 (the reference routine), whole suite
# The run is slow under callgrind (minutes): Validate16 alone makes 16,773,120 candidate calls.
set -euo pipefail
cd "$(dirname "$0")/.."
entry=${1:-0}
test=${2:-0}
bin=build/perf/suite_run
[ -x "$bin" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
out=$(mktemp /tmp/suite_share.XXXXXX)
args=("$entry" --time-limit 0) # the guard's time limit is meant for native speed
[ "$test" != 0 ] && args+=(--test "$test")
valgrind --tool=callgrind --callgrind-out-file="$out" "$bin" "${args[@]}" >/dev/null 2>&1
name=$("$bin" "$entry" --test 1 | cut -f2)
[ "$entry" = 0 ] && name=StrCopy
callgrind_annotate --threshold=100 "$out" 2>/dev/null | awk -v sym="$name" -v entry="$entry" '
  /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
  $0 ~ (":" sym "( |$)") || $0 ~ ("[ :]" sym " \\[") { gsub(",", "", $1); inside += $1 }
  END {
    if (total == 0) { print "no totals"; exit 1 }
    printf "entry %s, %s: %.0f of %.0f instructions inside the candidate (%.2f%%), %.2f%% outside\n",
      entry, sym, inside, total, 100 * inside / total, 100 - 100 * inside / total
  }'
rm -f "$out"
