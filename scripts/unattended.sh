#!/usr/bin/env bash
# The main job's two unattended runs in FOLDER: "Validate All" with fresh result files (-C -V),
# then "Benchmark All" (-B), every report line shown as it comes:
#   scripts/unattended.sh PROGRAM FOLDER
# Ends non-zero when a run did not complete (the program's own exit code) or when an entry
# failed validation. The program itself ends with exit code 0 after a completed run whatever
# the verdicts, so the validation run's summary line ("75 entries: 75 Passed, 0 Failed") says
# which it was. The benchmark runs in either case. A validation run that could not judge every
# entry (its workers were ended from outside: another program, the out-of-memory killer) is
# incomplete: it writes no block, ends with exit code 1 and the summary
# "75 entries: P Passed, F Failed, U not judged (run incomplete)", and the benchmark is not run.
set -euo pipefail
program=$(realpath "$1")
folder=$2
mkdir -p "$folder"
cd "$folder"
output=$(mktemp)
trap 'rm -f "$output"' EXIT

# -C on the first run only: once its block is written, that block replaces the validation file
# and the benchmark file is deleted, so the second run must not repeat it. A run that ends
# without its block leaves both files as they were.
status=0
"$program" -C -V | tee "$output" || status=${PIPESTATUS[0]}
validation=$(tail -n 1 "$output")
if [ "$status" -ne 0 ]; then
  case $validation in
    *"(run incomplete)")
      echo "unattended: the validation run is incomplete, no file was changed: run it again" >&2 ;;
  esac
  exit "$status"
fi
"$program" -B | tee "$output"
benchmark=$(tail -n 1 "$output")

echo
echo "Result files in $(pwd):"
ls -1 StrCopy_*.txt
echo "Validation: $validation"
echo "Benchmark: $benchmark"
failed=$(sed -n 's/^[0-9][0-9]* entries: [0-9][0-9]* Passed, \([0-9][0-9]*\) Failed$/\1/p' \
  <<< "$validation")
if [ -z "$failed" ]; then
  echo "unattended: the validation run gave no summary line" >&2
  exit 1
fi
if [ "$failed" -ne 0 ]; then
  echo "unattended: $failed entries failed validation" >&2
  exit 1
fi
