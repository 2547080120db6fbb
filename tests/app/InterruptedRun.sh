#!/usr/bin/env bash
# Unattended runs that end without their block, or cannot judge every entry, lose no file and
# record no verdict they did not reach:
#   InterruptedRun.sh PROGRAM CHECKER
# 1. -C -V ended by SIGINT at 0.2 s (start-up), 2 s and 6 s (entries under way), and by SIGKILL
#    and SIGSEGV (a crash) at 3 s: the old validation and benchmark files stay byte for byte,
#    no temporary or lock file is left and no process of the run outlives it; SIGINT ends the
#    program by that signal.
# 2. A validation (or benchmark) file of 1.4 GB that is one line with no end (a sparse file):
#    -V (-B) names it on standard error before any entry runs, with exit code 1 and no report
#    line, and leaves it as it was.
# 3. -C -V with every validation worker killed from outside as soon as it appears: each entry is
#    tried in a second worker, killed too, and is not judged; its line says so and none says
#    Failed, the summary is "75 entries: 0 Passed, 0 Failed, 75 not judged (run incomplete)",
#    the exit code 1, and both old files stay byte for byte.
# Each run stops early, so the whole test takes seconds, not a full run.
set -u -m
program=$1 checker=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
mapfile -t names < <("$checker" names)
[ "${#names[@]}" -eq 3 ] || die "no file names from $checker"
validation_file=${names[0]} benchmark_file=${names[1]}
mkdir "$work/run" "$work/kept" || exit 1
cd "$work/run" || exit 1

start() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" > stdout.txt 2> stderr.txt & }

# Old files that a load and save would not give back the same: an LF without CR, no line end at
# the end of the validation file.
printf 'an old block\r\nof validation\nlast line' > "$work/kept/$validation_file"
printf 'an old block\r\nof benchmark\r\n\r\n' > "$work/kept/$benchmark_file"
fresh_files() {
  rm -f ./*
  cp "$work/kept/$validation_file" "$work/kept/$benchmark_file" .
}
# Both files as they were, nothing else in the folder but the run's own output, and no worker of
# the run left (known by their working directory).
check_kept() {
  local what=$1 left="" p
  cmp -s "$validation_file" "$work/kept/$validation_file" || fail "$what: validation file changed"
  cmp -s "$benchmark_file" "$work/kept/$benchmark_file" || fail "$what: benchmark file changed"
  left=$(ls -A | grep -v -x -e "$validation_file" -e "$benchmark_file" -e stdout.txt \
    -e stderr.txt)
  [ -z "$left" ] || fail "$what: left in the folder: $left"
  for _ in $(seq 50); do
    left=""
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/cwd" 2> /dev/null)" = "$work/run" ] &&
        grep -qa -e --validation-worker "$p/cmdline" 2> /dev/null && left="$left ${p#/proc/}"
    done
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -z "$left" ] || fail "$what: processes left:$left"
}

for moment in INT:0.2 INT:2 INT:6 KILL:3 SEGV:3; do
  signal=${moment%%:*} after=${moment#*:}
  fresh_files
  start "$program" -C -V
  pid=$!
  sleep "$after"
  kill -s "$signal" "$pid"
  wait "$pid"
  rc=$?
  what="-C -V ended by SIG$signal after $after s"
  echo "$what: exit status $rc, $(grep -c $'\t' stdout.txt) report lines"
  case $signal in
    INT) [ "$rc" -eq 130 ] || fail "$what: exit status $rc, not 130 (ended by SIGINT)" ;;
    KILL) [ "$rc" -eq 137 ] || fail "$what: exit status $rc, not 137" ;;
    *) [ "$rc" -ne 0 ] || fail "$what: exit status 0" ;;
  esac
  check_kept "$what"
done

for run in -V -B; do
  fresh_files
  if [ "$run" = -V ]; then damaged=$validation_file; else damaged=$benchmark_file; fi
  printf 'a good line\r\nthe damaged one: ' > "$damaged"
  truncate -s 1400M "$damaged" || die "no sparse file"
  start timeout 120 "$program" "$run"
  wait $!
  rc=$?
  echo "$run with a damaged file: exit code $rc"
  [ "$rc" -eq 1 ] || fail "$run with a damaged file: exit code $rc, not 1"
  grep -qF "\"$damaged\". Line 2 is longer than 1048576 characters" stderr.txt ||
    fail "$run: the damaged file is not named: $(head -c 300 stderr.txt)"
  [ ! -s stdout.txt ] || fail "$run: entries ran before the damaged file was named"
  [ "$(stat -c %s "$damaged")" -eq $((1400 * 1024 * 1024)) ] || fail "$run: the damaged file changed"
  [ "$(head -c 30 "$damaged")" = $'a good line\r\nthe damaged one: ' ] ||
    fail "$run: the damaged file's start changed"
done

# The killer: every child of the run (they are its validation workers) is killed as soon as it
# is seen. An entry takes its worker seconds, so none answers first.
fresh_files
start env MERIDIAN_JOBS=4 "$program" -C -V
pid=$!
(
  while :; do
    for child in $(pgrep -P "$pid"); do kill -KILL "$child" 2> /dev/null; done
    sleep 0.01
  done
) &
killer=$!
wait "$pid"
rc=$?
kill "$killer"
wait "$killer" 2> /dev/null
what="-C -V with its workers killed"
echo "$what: exit code $rc"
[ "$rc" -eq 1 ] || fail "$what: exit code $rc, not 1"
summary="75 entries: 0 Passed, 0 Failed, 75 not judged (run incomplete)"
[ "$(tail -n 1 stdout.txt)" = "$summary" ] || fail "$what: summary '$(tail -n 1 stdout.txt)'"
judged=$(grep -c $'\t[0-9A-F]\tnot judged: its worker was ended by signal 9 from outside$' stdout.txt)
[ "$judged" -eq 75 ] || fail "$what: $judged lines not judged, not 75"
! grep -q $'\tFailed' stdout.txt || fail "$what: a Failed line for a worker ended from outside"
grep -qF "$validation_file" stderr.txt || fail "$what: no word on standard error of the file"
check_kept "$what"
finish "interrupted and incomplete runs: both files kept byte for byte"
