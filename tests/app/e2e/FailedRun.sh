#!/usr/bin/env bash
# An unattended run whose result file cannot be written, as a script on a machine without a
# working display meets it:
#   FailedRun.sh PROGRAM CHECKER
# DISPLAY names a display with no X server behind it, so the program must fall back to the
# offscreen platform; the validation file's name is taken by a folder, so the run's file
# cannot be written. PROGRAM -V must make its run, then put the message naming the file on
# standard error, print no summary and end with exit code 1 instead of waiting for a person.
set -u
program=$1 checker=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mapfile -t names < <("$checker" names)
[ "${#names[@]}" -eq 3 ] || { echo "FAIL: no file names from $checker"; exit 1; }
mkdir "${names[0]}"
stale=""
for n in $(seq 97 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then stale=":$n"; break; fi
done

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$stale" timeout 1500 "$program" -V \
  > stdout.txt 2> stderr.txt
rc=$?
echo "exit code $rc"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
[ "$rc" -eq 1 ] || fail "exit code $rc, not 1"
grep -qF "${names[0]}" stderr.txt || fail "no message naming ${names[0]} on standard error"
lines=$(grep -c $'\t' stdout.txt)
[ "$lines" -eq 75 ] || fail "$lines report lines on standard output, not 75"
! grep -q " entries" stdout.txt || fail "a summary after a run that did not complete"
[ -d "${names[0]}" ] || fail "the folder in the file's place is gone"
[ "$failed" -eq 0 ] || { echo "standard error:"; cat stderr.txt; }
exit $failed
