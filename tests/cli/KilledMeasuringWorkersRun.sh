#!/usr/bin/env bash
# meridian_cli compare with its checking and measuring workers killed from outside (SIGKILL from
# this script, as another program or the out-of-memory killer would), on two catalogue entries
# whose code cannot end a worker:
#   KilledMeasuringWorkersRun.sh MERIDIAN_CLI
# 1. One measuring worker killed once the first of four has sent its turns: it is started again
#    (five measuring workers seen, not four), the run completes with exit code 0 and both
#    entries' Bench rows, and nothing is called failed.
# 2. Every measuring worker killed from then on: each is started once more and killed again; exit
#    code 3, both entries named not judged (the baseline as such) with a word to run again, and
#    no row and no failure on standard output or standard error.
# 3. The first worker seen killed (a checking worker when the killer sees it in time, which it
#    need not: they take milliseconds): whichever it is, it is started again and the run
#    completes. A checking worker ended from outside twice is in the bench tests.
# Four workers, one at a time (--jobs 1), each taking about 0.4 s of turns: the killer, which
# looks every 10 ms, sees every one of them.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
filter='^StrCopy_RVM_IA32_1_[ab]$'
compare=(compare --filter "$filter" --budget 0.25 --workers 4 --jobs 1 --progress)
incomplete='): the run is incomplete; run it again'

# Runs meridian_cli with ARGUMENTS; once standard error holds MARK (empty: at once), kills its
# children until LIMIT of them are killed (0: all of them). The exit code in rc, the processes
# killed in killed.txt, every child seen from MARK on in seen.txt.
run_killing() {
  local limit=$1 mark=$2
  shift 2
  : > killed.txt
  : > seen.txt
  "$cli" "$@" > stdout.txt 2> stderr.txt &
  local pid=$!
  (
    killed=0
    while [ -n "$mark" ] && ! grep -qF -- "$mark" stderr.txt; do
      sleep 0.01
    done
    while true; do
      for child in $(pgrep -P "$pid"); do
        grep -qx "$child" seen.txt || echo "$child" >> seen.txt
        if [ "$limit" -eq 0 ] || [ "$killed" -lt "$limit" ]; then
          if ! grep -qx "$child" killed.txt && kill -KILL "$child" 2> /dev/null; then
            killed=$((killed + 1))
            echo "$child" >> killed.txt
          fi
        fi
      done
      sleep 0.01
    done
  ) &
  local killer=$!
  wait "$pid"
  rc=$?
  kill "$killer" 2> /dev/null
  wait "$killer" 2> /dev/null
}

bench_rows() {
  grep -cE '^StrCopy_RVM_IA32_1_[ab] +[0-9A-F] +Bench ' stdout.txt
}

run_killing 1 "worker 1 of 4 done" "${compare[@]}"
echo "one measuring worker killed: exit code $rc, $(wc -l < seen.txt) measuring workers seen"
[ "$rc" -eq 0 ] || fail "one measuring worker killed: exit code $rc, not 0: $(cat stderr.txt)"
[ "$(wc -l < killed.txt)" -eq 1 ] || fail "one killed: $(wc -l < killed.txt) killed, not 1"
# Workers 2, 3 and 4, and worker 2 again.
[ "$(wc -l < seen.txt)" -eq 4 ] ||
  fail "one killed: $(wc -l < seen.txt) workers seen after the first, not 4 (three and a fresh one)"
[ "$(bench_rows)" -eq 2 ] || fail "one killed: not both Bench rows: $(cat stdout.txt)"
! grep -qi "fail" stdout.txt stderr.txt || fail "one killed: a failure: $(cat stderr.txt)"

run_killing 0 "worker 1 of 4 done" "${compare[@]}"
echo "every measuring worker killed: exit code $rc, $(wc -l < killed.txt) killed"
[ "$rc" -eq 3 ] || fail "every measuring worker killed: exit code $rc, not 3"
# Workers 2, 3 and 4, each twice.
[ "$(wc -l < killed.txt)" -eq 6 ] || fail "every killed: $(wc -l < killed.txt) killed, not 6"
grep -qF "not judged: StrCopy_RVM_IA32_1_a (the baseline), StrCopy_RVM_IA32_1_b (measuring worker process" \
  stderr.txt || fail "every killed: the entries are not named as not judged: $(cat stderr.txt)"
grep -qF "was ended by a signal from outside, twice$incomplete" stderr.txt || fail "every killed: no word to run again: $(cat stderr.txt)"
[ ! -s stdout.txt ] || fail "every killed: rows on standard output: $(cat stdout.txt)"
! grep -qi "fail" stderr.txt || fail "every killed: a failure: $(cat stderr.txt)"

run_killing 1 "" "${compare[@]}"
echo "first worker killed: exit code $rc"
[ "$rc" -eq 0 ] || fail "first worker killed: exit code $rc, not 0: $(cat stderr.txt)"
[ "$(wc -l < killed.txt)" -eq 1 ] || fail "first worker killed: $(wc -l < killed.txt) killed, not 1"
[ "$(bench_rows)" -eq 2 ] || fail "first worker killed: not both Bench rows"
! grep -qi "fail" stdout.txt stderr.txt || fail "first worker killed: a failure"
finish "measuring workers killed from outside: started again, or not judged and the run incomplete"
