#!/usr/bin/env bash
# The program as a process, for the cases that end quickly:
#   ProcessRun.sh PROGRAM CHECKER TRUNCATED DATA
# (CHECKER names the result files, see e2e/; TRUNCATED is a shared object cut short, DATA one
# whose symbol StrCopyTable is data)
# 1. Without a display and without a run to make, it says it needs a display and exits non-zero,
#    touching no file (also for -CV and C, which are no switches).
# 2. A display or platform that cannot be opened (a DISPLAY with no X server, -platform bogus)
#    without a run to make: one line saying so on standard error, exit code 2.
# 3. --help, -h and --version answer on standard output and end with exit code 0 at once, with
#    or without a display, touching no file.
# 4. With -c alone on a given platform it deletes the validation and benchmark files, keeps the
#    results file, and stays open for interactive use.
# 5. --candidate with an object the loader cannot map, or with a symbol that is data: one line
#    naming the file and the reason, exit code 2, before any run.
# 6. A malformed MERIDIAN_JOBS: -V and -B say so in one line on standard error and end with exit
#    code 2 before any run, the validation file untouched; the window without a run shows the
#    message (on standard error offscreen) and stays open.
set -u
program=$1 checker=$2 truncated=$3 data=$4
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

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

stale=""
for n in $(seq 97 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then stale=":$n"; break; fi
done
for setting in "DISPLAY=$stale" "QT_QPA_PLATFORM=bogus" "DISPLAY=$stale QT_QPA_PLATFORM=xcb" \
               "-platform bogus"; do
  case $setting in
    -*) variables="" arguments=$setting ;;
    *) variables=$setting arguments="" ;;
  esac
  printf 'kept\r\n' > StrCopy_marker.txt
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $variables timeout 60 "$program" \
    $arguments > out.txt 2> err.txt
  rc=$?
  [ "$rc" -eq 2 ] || fail "exit code $rc, not 2, for '$setting'"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "not one line on standard error for '$setting'"
  grep -q "display could not be opened" err.txt || fail "no message for '$setting'"
  [ -e StrCopy_marker.txt ] || fail "a file was deleted for '$setting'"
done
echo "a display that cannot be opened: one line, exit code 2"

mapfile -t names < <("$checker" names)
[ "${#names[@]}" -eq 3 ] || { echo "FAIL: no file names from $checker"; exit 1; }
for f in "${names[@]}"; do printf 'old\r\n' > "$f"; done
for arguments in "--help" "-h" "-C --help" "--version" "-V --version"; do
  for variables in "" "QT_QPA_PLATFORM=offscreen" "DISPLAY=$stale"; do
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $variables timeout 10 "$program" \
      $arguments > out.txt 2> err.txt
    rc=$?
    [ "$rc" -eq 0 ] || fail "exit code $rc for '$arguments' with '$variables'"
    [ ! -s err.txt ] || fail "standard error not empty for '$arguments' with '$variables'"
    case $arguments in
      *--version*)
        grep -qE "^$(basename "$program") [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+\$" out.txt ||
          fail "no version line for '$arguments' with '$variables'"
        grep -q "^Built with " out.txt || fail "no build line for '$arguments'" ;;
      *)
        grep -q "^Usage: $(basename "$program") " out.txt ||
          fail "no usage for '$arguments' with '$variables'" ;;
    esac
    for f in "${names[@]}"; do [ -e "$f" ] || fail "$f deleted for '$arguments'"; done
  done
done
echo "--help, -h and --version: answered on standard output, exit code 0"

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

for candidate in "$truncated|the loader cannot map it: its segment" \
                 "$data:StrCopyTable|the symbol StrCopyTable is not code"; do
  object=${candidate%%|*} reason=${candidate#*|}
  QT_QPA_PLATFORM=offscreen timeout 60 "$program" -V --candidate "$object" > out.txt 2> err.txt
  rc=$?
  [ "$rc" -eq 2 ] || fail "exit code $rc, not 2, for --candidate $object"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "not one line on standard error for $object"
  grep -qF -- "--candidate ${object%:*}: $reason" err.txt ||
    fail "no reason for $object: $(cat err.txt)"
  [ ! -s out.txt ] || fail "a run was made with $object"
done
echo "--candidate that cannot be loaded: the file and the reason, exit code 2"

range="is not a whole number from 1 to 4096 (or leave it unset)"
printf 'old\r\n' > "${names[0]}"
for case in '0|0' 'x|"x"' '4097|4097' ' 3|" 3"' '-2|"-2"'; do
  value=${case%%|*} shown=${case#*|}
  for switch in -V -B; do
    MERIDIAN_JOBS=$value QT_QPA_PLATFORM=offscreen timeout 60 "$program" "$switch" \
      > out.txt 2> err.txt
    rc=$?
    [ "$rc" -eq 2 ] || fail "exit code $rc, not 2, for $switch with MERIDIAN_JOBS='$value'"
    [ "$(cat err.txt)" = "$program: MERIDIAN_JOBS=$value: $shown $range" ] ||
      fail "message for $switch with MERIDIAN_JOBS='$value': $(cat err.txt)"
    [ ! -s out.txt ] || fail "a run was made with MERIDIAN_JOBS='$value'"
    [ "$(cat "${names[0]}")" = $'old\r' ] || fail "the validation file changed for '$value'"
  done
done
MERIDIAN_JOBS=x QT_QPA_PLATFORM=offscreen "$program" > out.txt 2> err.txt &
window=$!
for _ in $(seq 100); do
  grep -qF "MERIDIAN_JOBS=x: \"x\" $range" err.txt && break
  sleep 0.1
done
grep -qF "MERIDIAN_JOBS=x: \"x\" $range" err.txt || fail "the window did not show the message"
sleep 0.5
kill -0 "$window" 2> /dev/null || fail "the window did not stay open after the message"
kill "$window" 2> /dev/null
wait "$window" 2> /dev/null
echo "a malformed MERIDIAN_JOBS: one line and exit code 2 unattended, shown by the window"
finish
