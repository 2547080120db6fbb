#!/usr/bin/env bash
# The unattended validation run with its standard output piped into `head -n 1`, which leaves
# after the first line: the run must go on to its end, exit 0 and leave a complete file.
#   PipeRun.sh run PROGRAM FOLDER            makes the run once, in FOLDER (made afresh), keeping
#                                            its exit code, first line and standard error there
#   PipeRun.sh check PROGRAM CHECKER FOLDER  checks that run (CHECKER names and checks the result
#                                            files, see tests/app/e2e)
# The run is shared: the unattended limits (tests/app/e2e/UnattendedLimits.sh) read the same
# folder, so one whole-catalogue run serves both.
set -u
mode=$1
case $mode in
  run)
    program=$2 folder=$3
    rm -rf "$folder" && mkdir -p "$folder" && cd "$folder" || exit 1
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 1500 "$program" -C -V \
      2> stderr.txt | head -n 1 > first.txt
    echo "${PIPESTATUS[0]}" > rc.txt
    echo "exit code $(cat rc.txt), first line: $(cat first.txt)"
    exit 0
    ;;
  check) program=$2 checker=$3 folder=$4 ;;
  *) echo "bad mode $mode"; exit 2 ;;
esac

cd "$folder" || { echo "FAIL: no run in $folder"; exit 1; }
mapfile -t names < <("$checker" names)
[ "${#names[@]}" -eq 3 ] || { echo "FAIL: no file names from $checker"; exit 1; }
rc=$(cat rc.txt)
echo "exit code $rc, first line: $(cat first.txt)"
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; cat stderr.txt; exit 1; }
[ -s first.txt ] || { echo "FAIL: no first line"; exit 1; }
leftovers=$(find . -maxdepth 1 -name 'StrCopy_*' ! -name "${names[0]}" | wc -l)
[ "$leftovers" -eq 0 ] || { echo "FAIL: files left beside the result file"; ls -la; exit 1; }
"$checker" validation "${names[0]}" "$(basename "$program")"
