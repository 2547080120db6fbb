#!/usr/bin/env bash
# meridian_cli with its validation workers killed from outside (SIGKILL from this script, as
# another program or the out-of-memory killer would), on two entries in two workers:
#   KilledWorkersRun.sh MERIDIAN_CLI
# 1. The first worker seen killed: its entry is validated again in a fresh worker and judged;
#    both lines say Passed, exit code 0, and --result-files appends the block.
# 2. Every worker killed: each entry is tried twice and not judged; its line says so, no line
#    says Failed, the summary "2 entries: 0 Passed, 0 Failed, 2 not judged (run incomplete)" is
#    on standard error with a word to run again, exit code 3, and --result-files appends nothing;
#    JSON records have the verdict "not judged" with that reason as their message.
# 3. rank with every validation worker killed: exit code 3 and a message that names the
#    baseline as not judged and says to run again; no "failed" verdict.
# 4. validate --result-files with a damaged validation file (a line of 2 MB with no end): the
#    file named before any entry runs, exit code 3, no line on standard output.
# An entry takes its worker seconds, so the killer, which looks every 10 ms, always comes first.
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
filter='^StrCopy_RVM_IA32_1_[ab]$'
why='not judged: its worker was ended by signal 9 from outside'

# Runs meridian_cli with ARGUMENTS while killing its children until LIMIT of them are killed
# (LIMIT 0: all of them); the exit code in rc, the processes killed in killed.txt.
run_killing() {
  local limit=$1
  shift
  : > killed.txt
  "$cli" "$@" > stdout.txt 2> stderr.txt &
  local pid=$!
  (
    killed=0
    while [ "$limit" -eq 0 ] || [ "$killed" -lt "$limit" ]; do
      for child in $(pgrep -P "$pid"); do
        kill -KILL "$child" 2> /dev/null && killed=$((killed + 1)) && echo "$child" >> killed.txt
        [ "$limit" -ne 0 ] && [ "$killed" -ge "$limit" ] && break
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

run_killing 1 validate --filter "$filter" --jobs 2 --result-files
echo "first worker killed: exit code $rc"
[ "$rc" -eq 0 ] || fail "first worker killed: exit code $rc, not 0: $(cat stderr.txt)"
[ "$(wc -l < killed.txt)" -eq 1 ] || fail "first worker killed: $(wc -l < killed.txt) killed, not 1"
[ "$(grep -c $'\tPassed$' stdout.txt)" -eq 2 ] ||
  fail "first worker killed: not both entries Passed: $(cat stdout.txt)"
blocks=$(cat StrCopy_*_Validation_*.txt 2> /dev/null | grep -c '^\[.*\] Running ')
[ "$blocks" -eq 1 ] || fail "first worker killed: $blocks blocks in the validation file, not 1"
cp StrCopy_*_Validation_*.txt validation.kept

run_killing 0 validate --filter "$filter" --jobs 2 --result-files
echo "every worker killed: exit code $rc"
[ "$rc" -eq 3 ] || fail "every worker killed: exit code $rc, not 3"
[ "$(wc -l < killed.txt)" -ge 4 ] || fail "every worker killed: only $(wc -l < killed.txt) killed"
[ "$(grep -c $'^StrCopy_RVM_IA32_1_[ab]\t[0-9A-F]\t'"$why"'$' stdout.txt)" -eq 2 ] ||
  fail "every worker killed: lines $(cat stdout.txt)"
! grep -q "Failed" stdout.txt || fail "every worker killed: a Failed line"
grep -qF "2 entries: 0 Passed, 0 Failed, 2 not judged (run incomplete); run it again" stderr.txt ||
  fail "every worker killed: no summary: $(cat stderr.txt)"
cmp -s StrCopy_*_Validation_*.txt validation.kept ||
  fail "every worker killed: the validation file changed"

# JSON says the same in its records.
run_killing 0 validate --filter "$filter" --jobs 2 --format json
[ "$rc" -eq 3 ] || fail "every worker killed, json: exit code $rc, not 3"
[ "$(grep -Eo '"verdict": ?"not judged"' stdout.txt | wc -l)" -eq 2 ] ||
  fail "every worker killed, json: not two records not judged: $(cat stdout.txt)"
[ "$(grep -Eo "\"message\": ?\"$why\"" stdout.txt | wc -l)" -eq 2 ] ||
  fail "every worker killed, json: the reason is missing"

run_killing 0 rank --filter "$filter" --jobs 2
echo "rank, every validation worker killed: exit code $rc"
[ "$rc" -eq 3 ] || fail "rank: exit code $rc, not 3"
# rank puts its default baseline, the reference routine, first.
grep -qF "not judged: StrCopy_RTL_IA32 (the baseline), StrCopy_RVM_IA32_1_a, StrCopy_RVM_IA32_1_b" \
  stderr.txt ||
  fail "rank: the baseline is not named as not judged: $(cat stderr.txt)"
grep -q "run it again" stderr.txt || fail "rank: no word to run again"
! grep -q "failed" stderr.txt || fail "rank: a verdict of failure: $(cat stderr.txt)"

validation_file=$(ls StrCopy_*_Validation_*.txt)
{ printf 'a good line\r\n'; head -c $((2 * 1024 * 1024)) /dev/zero | tr '\0' x; } \
  > "$validation_file"
cp "$validation_file" validation.kept
"$cli" validate --filter "$filter" --jobs 2 --result-files > stdout.txt 2> stderr.txt
rc=$?
echo "damaged validation file: exit code $rc"
[ "$rc" -eq 3 ] || fail "damaged file: exit code $rc, not 3"
grep -qF "\"$validation_file\". Line 2 is longer than 1048576 characters" stderr.txt ||
  fail "damaged file: not named: $(head -c 300 stderr.txt)"
[ ! -s stdout.txt ] || fail "damaged file: entries ran first"
cmp -s "$validation_file" validation.kept || fail "damaged file: it changed"
finish "workers killed from outside: judged again, or not judged and the run incomplete"
