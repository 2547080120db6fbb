#!/usr/bin/env bash
# Unattended runs that meet what a script on a machine without a working display can meet:
#   UnattendedLimits.sh PROGRAM CHECKER PIPED
# 1. Standard output read by `head -n 1`, which goes after the first line: the run must still
#    complete, write a validation file that CHECKER accepts and end with exit code 0. That run is
#    the one tests/results/PipeRun.sh made in the folder PIPED (its exit code in rc.txt, what
#    head got in first.txt), shared with the piped run's own checks.
# 2. A file size limit (ulimit -f) below the size of the validation file: the save must fail as
#    a write error, the message naming the file on standard error and exit code 1, instead of
#    the program being ended by SIGXFSZ; the old file stays.
# 3. DISPLAY naming a display with no X server behind it, and the validation file's name taken
#    by a folder: the run falls back to the offscreen platform, finds before its first entry
#    that the file cannot be read, puts the message naming the file on standard error, prints
#    no report line and no summary and ends with exit code 1 instead of waiting for a person.
set -u
program=$1 checker=$2 piped=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mapfile -t names < <("$checker" names)
[ "${#names[@]}" -eq 3 ] || { echo "FAIL: no file names from $checker"; exit 1; }
validation_file=${names[0]}
. "$(dirname "${BASH_SOURCE[0]}")/../../support/lib.sh"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 1500 "$program" "$@"; }

[ -f "$piped/rc.txt" ] || die "no piped run in $piped"
rc=$(cat "$piped/rc.txt")
echo "closed standard output: exit code $rc"
[ "$rc" -eq 0 ] || { fail "exit code $rc with standard output closed"; cat "$piped/stderr.txt"; }
[ "$(grep -c $'\t' "$piped/first.txt")" -eq 1 ] || fail "head did not get the first report line"
"$checker" validation "$piped/$validation_file" "$(basename "$program")" > check.txt ||
  { fail "the validation file is not complete"; cat check.txt; }
# The next runs start from that run's file, as after the piped run in this folder.
cp -p "$piped/$validation_file" . 2> /dev/null || fail "the piped run left no $validation_file"

old=$(cat "$validation_file")
(ulimit -f 1 && run -V 2> stderr.txt) | cat > stdout.txt
rc=${PIPESTATUS[0]}
echo "file size limit: exit code $rc"
[ "$rc" -eq 1 ] || { fail "exit code $rc, not 1, under a file size limit"; cat stderr.txt; }
grep -qF "$validation_file" stderr.txt || fail "no message naming $validation_file"
[ "$(cat "$validation_file")" = "$old" ] || fail "the old validation file changed"

rm "$validation_file"
mkdir "$validation_file"
stale=""
for n in $(seq 97 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then stale=":$n"; break; fi
done
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$stale" timeout 1500 "$program" -V \
  > stdout.txt 2> stderr.txt
rc=$?
echo "stale display, file taken by a folder: exit code $rc"
[ "$rc" -eq 1 ] || { fail "exit code $rc, not 1, for a file that cannot be written"; cat stderr.txt; }
grep -qF "$validation_file" stderr.txt || fail "no message naming $validation_file"
lines=$(grep -c $'\t' stdout.txt)
[ "$lines" -eq 0 ] || fail "$lines report lines on standard output, not 0: entries ran"
! grep -q " entries" stdout.txt || fail "a summary after a run that did not complete"
[ -d "$validation_file" ] || fail "the folder in the file's place is gone"
finish
