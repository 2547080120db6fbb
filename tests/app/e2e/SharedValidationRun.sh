#!/usr/bin/env bash
# The plain whole-catalogue validation run that several end-to-end tests check, made once:
#   SharedValidationRun.sh FOLDER PROGRAM CHECKER PRINTING EXITING SIGNALLING FORGED
# In FOLDER (made afresh) that holds old validation, benchmark and results files, PROGRAM -C -V
# with four own routines: PRINTING, a sound routine whose constructor prints a line, as
# "Printing", EXITING, one that calls exit(0), as "Exiting", SIGNALLING, one that sends
# SIGUSR1 to its parent at its first call, as "Signalling", and FORGED, a bare return whose
# constructor answers "passed" for its worker, as "Forged" (each shared object copied to a
# name of this run's own, so that a leftover process can be told by its command line). It keeps
# what the checks need: the exit code (rc.txt), standard output and error, the own routines'
# expected verdicts (expected.txt) and, one second after the run, the command lines of the
# processes of the run still there (left.txt). It fails only when the run cannot be made; the
# checks (UnattendedRun.sh --from, OwnRoutinesRun.sh --from) judge what it left.
set -u
folder=$1 program=$2 checker=$3 printing=$4 exiting=$5 signalling=$6 forged=$7
rm -rf "$folder" && mkdir -p "$folder" && cd "$folder" || exit 1
mapfile -t names < <("$checker" names)
[ "${#names[@]}" -eq 3 ] || { echo "FAIL: no file names from $checker"; exit 1; }
for f in "${names[@]}"; do printf 'an old block\r\n' > "$f"; done
token=shared_$$_$(date +%s)
cp "$printing" "printing_$token.so" && cp "$exiting" "exiting_$token.so" &&
  cp "$signalling" "signalling_$token.so" && cp "$forged" "forged_$token.so" || exit 1
printf '%s\n' Printing=Passed Exiting=Failed Signalling=Failed Forged=Failed > expected.txt

start=$(date +%s)
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 1500 "$program" -C -V \
  --candidate "$folder/printing_$token.so:MyCopy=Printing" \
  --candidate "$folder/exiting_$token.so:MyCopy=Exiting" \
  --candidate "$folder/signalling_$token.so:MyCopy=Signalling" \
  --candidate "$folder/forged_$token.so:MyCopy=Forged" > stdout.txt 2> stderr.txt
echo $? > rc.txt
echo "exit code $(cat rc.txt) after $(($(date +%s) - start)) s"
sleep 1
# The brackets keep grep from finding its own command line.
grep -las -e "[p]rinting_$token" -e "[e]xiting_$token" -e "[s]ignalling_$token" \
  -e "[f]orged_$token" /proc/[0-9]*/cmdline > left.txt
exit 0
