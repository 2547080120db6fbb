#!/usr/bin/env bash
# The unattended validation run with its standard output piped into `head -1`, which leaves
# after the first line: the run must go on to its end, exit 0 and leave a complete file.
#   PipeRun.sh PROGRAM CHECKER      (CHECKER names and checks the result files, see tests/app/e2e)
set -u
program=$1 checker=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mapfile -t names < <("$checker" names)
[ "${#names[@]}" -eq 3 ] || { echo "FAIL: no file names from $checker"; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" -V 2> stderr.txt | head -1 \
  > first.txt
rc=${PIPESTATUS[0]}
echo "exit code $rc, first line: $(cat first.txt)"
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; cat stderr.txt; exit 1; }
[ -s first.txt ] || { echo "FAIL: no first line"; exit 1; }
leftovers=$(find . -maxdepth 1 -name 'StrCopy_*' ! -name "${names[0]}" | wc -l)
[ "$leftovers" -eq 0 ] || { echo "FAIL: files left beside the result file"; ls -la; exit 1; }
"$checker" validation "${names[0]}" "$(basename "$program")"
