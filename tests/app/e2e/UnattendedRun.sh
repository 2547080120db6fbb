#!/usr/bin/env bash
# An unattended run as a script makes it, without a display:
#   UnattendedRun.sh validation|benchmark PROGRAM CHECKER
# In a fresh folder that holds old validation, benchmark and results files, PROGRAM -C with -V
# (or -B) must delete the old validation and benchmark files, make its run with every report
# line on standard output, write a fresh result file that CHECKER accepts, leave the results
# file alone, and end with exit code 0. A validation run is made a second time with one entry
# after another (MERIDIAN_JOBS=1), which must give the same block.
set -u
kind=$1 program=$2 checker=$3
case $kind in
  validation) switch=-V ;;
  benchmark) switch=-B ;;
  *) echo "bad kind $kind"; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mapfile -t names < <("$checker" names)
[ "${#names[@]}" -eq 3 ] || { echo "FAIL: no file names from $checker"; exit 1; }
validation_file=${names[0]} benchmark_file=${names[1]} results_file=${names[2]}
for f in "${names[@]}"; do printf 'an old block\r\n' > "$f"; done

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" -C "$switch" \
  > stdout.txt 2> stderr.txt
rc=$?
echo "exit code $rc"
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; cat stderr.txt; exit 1; }

if [ "$kind" = validation ]; then result=$validation_file other=$benchmark_file
else result=$benchmark_file other=$validation_file; fi
[ ! -e "$other" ] || { echo "FAIL: -C left $other"; exit 1; }
[ "$(cat "$results_file")" = $'an old block\r' ] || { echo "FAIL: results file touched"; exit 1; }

lines=$(grep -c $'\t' stdout.txt)
echo "report lines on standard output: $lines"
[ "$lines" -gt 0 ] || { echo "FAIL: no report line on standard output"; exit 1; }

"$checker" "$kind" "$result" "$(basename "$program")"
rc=$?
[ "$rc" -eq 0 ] || exit "$rc"

# The run above spreads the entries over worker processes (one per CPU unless MERIDIAN_JOBS says
# otherwise); one entry after another in the program's own process must give the same block,
# line for line, apart from the two header lines (the date and time, and the clock measured
# at start-up).
if [ "$kind" = validation ] && [ "${MERIDIAN_JOBS:-}" != 1 ]; then
  mkdir sequential && cd sequential || exit 1
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM MERIDIAN_JOBS=1 "$program" -C -V \
    > stdout.txt 2> stderr.txt || { echo "FAIL: sequential run failed"; cat stderr.txt; exit 1; }
  if ! diff <(tail -n +3 "../$result") <(tail -n +3 "$result"); then
    echo "FAIL: the parallel run's block differs from the sequential run's"
    exit 1
  fi
  echo "parallel and sequential blocks agree: $(($(wc -l < "$result") - 3)) entries"
fi
