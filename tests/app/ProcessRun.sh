#!/usr/bin/env bash
# The program as a process, for the cases that end quickly:
#   ProcessRun.sh PROGRAM CHECKER      (CHECKER names the result files, see e2e/)
# 1. Without a display and without a run to make, it says it needs a display and exits non-zero,
#    touching no file (also for -CV and C, which are no switches).
# 2. With -c alone on a given platform it deletes the validation and benchmark files, keeps the
#    results file, and stays open for interactive use.
set -u
program=$1 checker=$2
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for arguments in "" "-CV" "C" "--C"; do
  printf 'kept\r\n' > StrCopy_marker.txt
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" $arguments \
    > out.txt 2> err.txt
  rc=$?
  [ "$rc" -ne 0 ] || fail "exit code 0 without a display for '$arguments'"
  grep -q "needs a display" err.txt || fail "no display message for '$arguments'"
  [ -e StrCopy_marker.txt ] || fail "a file was deleted for '$arguments'"
done
echo "without a display: refused with a message"

mapfile -t names < <("$checker" names)
[ "${#names[@]}" -eq 3 ] || { echo "FAIL: no file names from $checker"; exit 1; }
for f in "${names[@]}"; do printf 'old\r\n' > "$f"; done
QT_QPA_PLATFORM=offscreen "$program" -c > out.txt 2> err.txt &
pid=$!
for _ in $(seq 100); do
  [ -e "${names[0]}" ] || [ -e "${names[1]}" ] || break
  sleep 0.1
done
[ ! -e "${names[0]}" ] || fail "-c left the validation file"
[ ! -e "${names[1]}" ] || fail "-c left the benchmark file"
[ -e "${names[2]}" ] || fail "-c deleted the results file"
sleep 1
kill -0 "$pid" 2> /dev/null || fail "the window did not stay open after -c"
echo "-c alone: validation and benchmark files deleted, results file kept, window open"
exit $failed
