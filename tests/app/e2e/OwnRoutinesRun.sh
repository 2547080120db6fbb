#!/usr/bin/env bash
# A whole unattended validation with two own routines, without a display:
#   OwnRoutinesRun.sh PROGRAM PRINTING EXITING
# PRINTING is a sound routine whose constructor prints a line, EXITING one that calls exit(0).
# PROGRAM -V with both must judge the 75 catalogue entries as ever, pass Printing, fail Exiting,
# end with exit code 0, write both verdicts into the validation file and the summary, and leave
# no process of the run behind (each shared object is copied to a name of this run's own, so a
# leftover process can be told by its command line).
set -u
program=$1 printing=$2 exiting=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$printing" printing_$$.so && cp "$exiting" exiting_$$.so || exit 1

start=$(date +%s)
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM MERIDIAN_WALL_LIMIT=60 "$program" -V \
  --candidate "$work/printing_$$.so:MyCopy=Printing" \
  --candidate "$work/exiting_$$.so:MyCopy=Exiting" > stdout.txt 2> stderr.txt
rc=$?
echo "exit code $rc after $(($(date +%s) - start)) s"
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; tail -20 stderr.txt; exit 1; }

file=$(ls ./*_Validation_*.txt 2>/dev/null | head -1)
[ -n "$file" ] || { echo "FAIL: no validation file"; ls; exit 1; }
fail=0
expect() { # PATTERN WHAT
  grep -qaE "$1" "$file" || { echo "FAIL: $2 (no line matching $1 in $file)"; fail=1; }
}
expect $'^StrCopy_RTL_IA32\t[0-9A-F]\tPassed\r?$' "the reference routine passes"
expect $'^Printing\t[0-9A-F]\tPassed\r?$' "the routine whose constructor prints passes"
expect $'^Exiting\t[0-9A-F]\tFailed\r?$' "the routine that exits fails"
catalogue=$(grep -caE $'^StrCopy_[A-Za-z0-9_]+\t[0-9A-F]\t(Passed|Failed)\r?$' "$file")
[ "$catalogue" -eq 75 ] || { echo "FAIL: $catalogue catalogue lines, not 75"; fail=1; }
failed=$(grep -caE $'^StrCopy_[A-Za-z0-9_]+\t[0-9A-F]\tFailed\r?$' "$file")
echo "catalogue entries Failed: $failed"
grep -q "77 entries: $((76 - failed)) Passed, $((failed + 1)) Failed" stdout.txt stderr.txt ||
  { echo "FAIL: no summary of 77 entries with Exiting Failed"; grep entries stdout.txt; fail=1; }
grep -q "Exiting ended its process (exit code 0)" stdout.txt stderr.txt ||
  { echo "FAIL: the reason is not said"; fail=1; }
grep -q "MyStrCopy v1.2 loaded" "$file" && { echo "FAIL: the constructor's line is in the file"; fail=1; }

sleep 1
# The brackets keep grep from finding its own command line.
left=$(grep -las -e "[p]rinting_$$" -e "[e]xiting_$$" /proc/[0-9]*/cmdline | wc -l)
[ "$left" -eq 0 ] || { echo "FAIL: $left processes of the run are left"; fail=1; }
[ "$fail" -eq 0 ] && echo "PASS"
exit "$fail"
