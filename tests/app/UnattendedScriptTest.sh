#!/usr/bin/env bash
# scripts/unattended.sh with a stand-in for the program that prints the summary lines it is
# told to, so every verdict of the script is seen in milliseconds:
#   UnattendedScriptTest.sh SCRIPT
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

# The stand-in: -V prints a report line and $VALIDATION_SUMMARY, -B $BENCHMARK_SUMMARY; each
# writes its result file, logs its arguments and ends with $RUN_EXIT.
cat > "$work/program" <<'PROGRAM'
#!/usr/bin/env bash
echo "$*" >> runs.log
case " $* " in
  *" -V "*) printf 'StrCopy_RTL_IA32\t0\tPassed\n'
            [ -z "$VALIDATION_SUMMARY" ] || echo "$VALIDATION_SUMMARY"
            : > StrCopy_test_Validation.txt ;;
  *" -B "*) echo "$BENCHMARK_SUMMARY"; : > StrCopy_test_Benchmark.txt ;;
esac
exit "$RUN_EXIT"
PROGRAM
chmod +x "$work/program"

# Columns: validation summary, run exit code, expected exit code of the script, runs made.
while IFS='|' read -r summary run_exit expected runs; do
  folder=$work/out$RANDOM
  VALIDATION_SUMMARY=$summary BENCHMARK_SUMMARY="75 entries benchmarked, 0 failed" \
    RUN_EXIT=$run_exit bash "$script" "$work/program" "$folder" > "$work/stdout" 2> "$work/stderr"
  rc=$?
  what="'$summary', program exit $run_exit"
  if [ "$expected" -eq 0 ]; then
    [ "$rc" -eq 0 ] || fail "exit code $rc for $what"
  else
    [ "$rc" -ne 0 ] || fail "exit code 0 for $what"
  fi
  [ "$(paste -sd ' ' "$folder/runs.log")" = "$runs" ] ||
    fail "runs '$(paste -sd ' ' "$folder/runs.log")' for $what"
done <<'CASES'
75 entries: 75 Passed, 0 Failed|0|0|-C -V -B
75 entries: 74 Passed, 1 Failed|0|1|-C -V -B
75 entries: 0 Passed, 75 Failed|0|1|-C -V -B
|0|1|-C -V -B
75 entries: 75 Passed, 0 Failed|1|1|-C -V
75 entries: 70 Passed, 1 Failed, 4 not judged (run incomplete)|1|1|-C -V
CASES

# An incomplete validation run: the script ends with its exit code and says to run it again.
VALIDATION_SUMMARY="75 entries: 74 Passed, 0 Failed, 1 not judged (run incomplete)" \
  BENCHMARK_SUMMARY="75 entries benchmarked, 0 failed" RUN_EXIT=1 \
  bash "$script" "$work/program" "$work/incomplete" > "$work/stdout" 2> "$work/stderr"
rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc, not 1, after an incomplete run"
grep -q "incomplete.*run it again" "$work/stderr" || fail "no word that the run is incomplete"

# The lines and the summaries reach the terminal, and the failure says how many entries.
VALIDATION_SUMMARY="75 entries: 73 Passed, 2 Failed" BENCHMARK_SUMMARY="75 entries benchmarked, 0 failed" \
  RUN_EXIT=0 bash "$script" "$work/program" "$work/shown" > "$work/stdout" 2> "$work/stderr"
grep -q $'^StrCopy_RTL_IA32\t0\tPassed$' "$work/stdout" || fail "report line not shown"
grep -q "^Validation: 75 entries: 73 Passed, 2 Failed$" "$work/stdout" || fail "no validation summary"
grep -q "^Benchmark: 75 entries benchmarked, 0 failed$" "$work/stdout" || fail "no benchmark summary"
grep -q "2 entries failed validation" "$work/stderr" || fail "no count of failed entries"
finish "unattended.sh: every verdict as expected"
