#!/usr/bin/env bash
# A whole unattended validation with two own routines, without a display:
#   OwnRoutinesRun.sh SHARED PROGRAM CHECKER BLOCKING
# PRINTING is a sound routine whose constructor prints a line, EXITING one that calls exit(0),
# SIGNALLING one that sends SIGUSR1 to its parent (which would end the program) at its first
# call, FORGED a bare return whose constructor answers "passed" for its worker, BLOCKING one that
# blocks for ever.
# PROGRAM -C -V with the first four must judge the 75 catalogue entries as ever (every one
# Passed, in catalogue order with its alignment digit, as CHECKER knows them), pass Printing,
# fail Exiting, Signalling (the sandbox of its worker refuses the signal) and Forged (the parent
# finds none of the copies it checks made),
# end with exit code 0, write both verdicts into the validation file and the summary, and leave
# no process of the run behind (each shared object is copied to a name of this run's own, so a
# leftover process can be told by its command line). Then PROGRAM -V with BLOCKING, ended by
# SIGTERM while its validation workers run: it ends by that signal and takes every worker along.
# The first run is the shared one SharedValidationRun.sh made in SHARED (-C -V with PRINTING,
# EXITING, SIGNALLING and FORGED; -C only deletes the old files there), which other tests check
# too.
set -u
shared=$1 program=$2 checker=$3 blocking=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$blocking" blocking_$$.so || exit 1

[ -f "$shared/rc.txt" ] || { echo "FAIL: no shared run in $shared"; exit 1; }
cp "$shared/stdout.txt" "$shared/stderr.txt" "$shared/left.txt" . || exit 1
rc=$(cat "$shared/rc.txt")
echo "exit code $rc"
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; tail -20 stderr.txt; exit 1; }

mapfile -t names < <("$checker" names)
file=${names[0]:-}
[ -n "${names[0]:-}" ] && file=$shared/$file
[ -f "$file" ] || { echo "FAIL: no validation file $file"; ls; exit 1; }
fail=0
"$checker" validation "$file" "$(basename "$program")" Printing=Passed Exiting=Failed \
  Signalling=Failed Forged=Failed || fail=1
grep -q "79 entries: 76 Passed, 3 Failed" stdout.txt ||
  { echo "FAIL: no summary of 79 entries with Exiting, Signalling and Forged Failed"; grep entries stdout.txt; fail=1; }
grep -q "Forged answered before the checked calls were made" stdout.txt stderr.txt ||
  { echo "FAIL: the forged answer is not said"; fail=1; }
grep -q "Exiting ended its process (exit code 0)" stdout.txt stderr.txt ||
  { echo "FAIL: the reason is not said"; fail=1; }
grep -q "Signalling made a system call a routine may not make: kill" stdout.txt stderr.txt ||
  { echo "FAIL: the refused call is not said"; fail=1; }
grep -q "MyStrCopy v1.2 loaded" "$file" && { echo "FAIL: the constructor's line is in the file"; fail=1; }

# Looked for by the shared run one second after it ended.
left=$(wc -l < left.txt)
[ "$left" -eq 0 ] || { echo "FAIL: $left processes of the run are left"; fail=1; }

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" -V \
  --candidate "$work/blocking_$$.so:MyCopy=Blocking" > stdout.txt 2> stderr.txt &
run=$!
workers=""
for _ in $(seq 600); do
  workers=$(pgrep -P "$run")
  [ -n "$workers" ] && break
  sleep 0.1
done
if [ -z "$workers" ]; then
  echo "FAIL: no validation worker started within 60 s"; fail=1; kill -KILL "$run"
else
  sleep 0.5
  workers="$workers $(pgrep -P "$run")"
  kill -TERM "$run"
fi
wait "$run"
rc=$?
echo "ended by SIGTERM: exit code $rc"
[ "$rc" -eq 143 ] || { echo "FAIL: exit code $rc, not 143 (SIGTERM)"; tail -5 stderr.txt; fail=1; }
for _ in $(seq 50); do
  left=""
  for pid in $workers; do kill -0 "$pid" 2> /dev/null && left="$left $pid"; done
  left="$left$(grep -las -e "[b]locking_$$" /proc/[0-9]*/cmdline)"
  [ -z "$left" ] && break
  sleep 0.1
done
[ -z "$left" ] || { echo "FAIL: processes of the run outlived it:$left"; fail=1; }
[ "$fail" -eq 0 ] && echo "PASS"
exit "$fail"
