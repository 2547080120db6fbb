#!/usr/bin/env bash
# An unattended run as a script makes it, without a display:
#   UnattendedRun.sh validation|benchmark PROGRAM CHECKER [EXITING]
# In a fresh folder that holds old validation, benchmark and results files, PROGRAM -C with -V
# (or -B) must make its run with every report line on standard output, replace its file's old
# block by a fresh block that CHECKER accepts, delete the other file, leave the results file
# alone, and end with exit code 0. A validation run is made a second time with one entry
# after another (MERIDIAN_JOBS=1), which must give the same block.
# EXITING, when given, is an own routine MyCopy that calls exit(0), added to the run as
# "Exiting": the catalogue's entries must still be judged or measured as ever (CHECKER), Exiting
# Failed in the file, in the summary line and with what it did on standard error, the exit code
# still 0, and no process of the run left behind (the object is copied to a name of this run's
# own, so a leftover process can be told by its command line). It costs one entry more.
#   UnattendedRun.sh --from FOLDER validation PROGRAM CHECKER
# checks the shared run SharedValidationRun.sh made in FOLDER instead of making one: the same
# checks, CHECKER given the own routines' verdicts from FOLDER/expected.txt, and the sequential
# run (below, without own routines) compared with that run's catalogue lines.
set -u
from=""
if [ "$1" = --from ]; then from=$2; shift 2; fi
kind=$1 program=$2 checker=$3 exiting=${4:-}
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

own=() expected=()
if [ -n "$from" ]; then
  cd "$from" && [ -f rc.txt ] || { echo "FAIL: no shared run in $from"; exit 1; }
  mapfile -t expected < expected.txt
  rc=$(cat rc.txt)
else
  for f in "${names[@]}"; do printf 'an old block\r\n' > "$f"; done
  if [ -n "$exiting" ]; then
    cp "$exiting" "exiting_$$.so" || exit 1
    own=(--candidate "$work/exiting_$$.so:MyCopy=Exiting") expected=(Exiting=Failed)
  fi
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" -C "$switch" "${own[@]}" \
    > stdout.txt 2> stderr.txt
  rc=$?
fi
echo "exit code $rc"
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; cat stderr.txt; exit 1; }

if [ "$kind" = validation ]; then result=$validation_file other=$benchmark_file
else result=$benchmark_file other=$validation_file; fi
[ ! -e "$other" ] || { echo "FAIL: -C left $other"; exit 1; }
# The run's block alone: -C drops the old blocks when it writes the new one.
! grep -q "an old block" "$result" || { echo "FAIL: -C kept the old block of $result"; exit 1; }
[ "$(cat "$results_file")" = $'an old block\r' ] || { echo "FAIL: results file touched"; exit 1; }

lines=$(grep -c $'\t' stdout.txt)
echo "report lines on standard output: $lines"
[ "$lines" -gt 0 ] || { echo "FAIL: no report line on standard output"; exit 1; }

"$checker" "$kind" "$result" "$(basename "$program")" "${expected[@]}"
rc=$?
[ "$rc" -eq 0 ] || exit "$rc"

if [ -n "$exiting" ]; then
  if [ "$kind" = validation ]; then summary="76 entries: 75 Passed, 1 Failed"
  else summary="76 entries benchmarked, 1 failed"; fi
  grep -qx "$summary" stdout.txt || { echo "FAIL: no summary \"$summary\""; tail -3 stdout.txt; exit 1; }
  grep -q "Exiting ended its process (exit code 0)" stderr.txt ||
    { echo "FAIL: what Exiting did is not said"; cat stderr.txt; exit 1; }
  sleep 1
  # The brackets keep grep from finding its own command line.
  left=$(grep -las "[e]xiting_$$" /proc/[0-9]*/cmdline | wc -l)
  [ "$left" -eq 0 ] || { echo "FAIL: $left processes of the run are left"; exit 1; }
  echo "Exiting Failed with what it did, the catalogue's entries as ever, nothing left behind"
fi

# The run above spreads the entries over worker processes (one per CPU unless MERIDIAN_JOBS says
# otherwise); one entry after another in the program's own process must give the same block,
# line for line, apart from the two header lines (the date and time, and the clock measured
# at start-up). The shared run's own routines are left out of the sequential run and out of the
# comparison.
if [ "$kind" = validation ] && [ "${MERIDIAN_JOBS:-}" != 1 ]; then
  parallel=$PWD/$result
  mkdir "$work/sequential" && cd "$work/sequential" || exit 1
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM MERIDIAN_JOBS=1 "$program" -C -V "${own[@]}" \
    > stdout.txt 2> stderr.txt || { echo "FAIL: sequential run failed"; cat stderr.txt; exit 1; }
  own_names=("${expected[@]%%=*}")
  catalogue_lines() {
    tail -n +3 "$1" | awk -F'\t' -v own="${own_names[*]}" \
      'BEGIN { n = split(own, o, " "); for (i = 1; i <= n; i++) skip[o[i]] = 1 } !($1 in skip)'
  }
  if ! diff <(catalogue_lines "$parallel") <(catalogue_lines "$result"); then
    echo "FAIL: the parallel run's block differs from the sequential run's"
    exit 1
  fi
  echo "parallel and sequential blocks agree: $(($(wc -l < "$result") - 3)) entries"
fi
