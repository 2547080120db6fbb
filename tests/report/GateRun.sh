#!/usr/bin/env bash
# meridian_report --against OLD.json NEW.json as a routine author's CI runs it, over fixed
# rankings of one machine (data/gate/): an entry slower beyond both intervals and the tolerance
# exits 1 and is named; faster, overlapping and within-tolerance entries, entries in one run
# only and Failed ones leave the exit status 0; two machines, two baselines, a file that is no
# ranking and wrong usage exit 2.
#   GateRun.sh <meridian_report> <data folder>
set -uo pipefail
report=$1
gate=$2/gate
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

# run ARGS...: status in $status, standard output in $work/out, standard error in $work/err.
run() {
  "$report" "$@" >"$work/out" 2>"$work/err"
  status=$?
}
# has FILE LINE: FILE holds LINE exactly.
has() { grep -qxF -- "$2" "$1" || fail "$(basename "$1") lacks the line: $2 ($(cat "$1"))"; }
tab=$'\t'

# old.json -> new_slower.json (hand-made; ratio [low, high]):
#   MyCopy                1.00 [0.98, 1.02] -> 1.10 [1.08, 1.12]  +10 %, apart: slower
#   StrCopy_TQZ_IA32_8_a  0.80 [0.79, 0.81] -> 0.83 [0.82, 0.84]  +3.75 %, apart: within 5 %
#   StrCopy_RVM_IA32_1_a  1.40 [1.20, 1.60] -> 1.50 [1.45, 1.55]  +7.1 %, overlapping: within
#   StrCopy_Wep_Pas_1_d   0.90 [0.89, 0.91] -> 0.80 [0.79, 0.81]  -11.1 %, apart: faster
#   StrCopy_Nux_IA32_1_a  Failed in NEW; StrCopy_KY_IA32_1_a only in OLD; MyCopy2 only in NEW
run --against "$gate/old.json" "$gate/new_slower.json"
[ "$status" = 1 ] || fail "a slower entry: exit status $status, expected 1"
has "$work/out" "MyCopy${tab}slower${tab}1.000 [0.980, 1.020]${tab}1.100 [1.080, 1.120]${tab}+10.0 %"
grep -q "^StrCopy_TQZ_IA32_8_a${tab}within${tab}" "$work/out" || fail "3.75 % is within 5 %: $(cat "$work/out")"
has "$work/out" "StrCopy_RVM_IA32_1_a${tab}within${tab}1.400 [1.200, 1.600]${tab}1.500 [1.450, 1.550]${tab}+7.1 %"
has "$work/out" "StrCopy_Wep_Pas_1_d${tab}faster${tab}0.900 [0.890, 0.910]${tab}0.800 [0.790, 0.810]${tab}-11.1 %"
has "$work/out" "StrCopy_Nux_IA32_1_a${tab}not compared${tab}Failed in $gate/new_slower.json: Validate16: Access violation: read of address 0x5757D000"
has "$work/out" "StrCopy_KY_IA32_1_a${tab}not compared${tab}only in $gate/old.json"
has "$work/out" "MyCopy2${tab}not compared${tab}only in $gate/new_slower.json"
has "$work/out" "Slower than in $gate/old.json by more than 5 %: MyCopy (+10.0 %)"
has "$work/err" "meridian_report: slower than in $gate/old.json: MyCopy (+10.0 %)"

# A smaller tolerance takes the 3.75 % change for a slower one too.
run --against "$gate/old.json" --tolerance 3 "$gate/new_slower.json"
[ "$status" = 1 ] || fail "--tolerance 3: exit status $status, expected 1"
grep -q "^StrCopy_TQZ_IA32_8_a${tab}slower${tab}" "$work/out" || fail "--tolerance 3: 3.75 % is slower: $(cat "$work/out")"
grep -q "^Slower than in .* by more than 3 %: MyCopy (+10.0 %), StrCopy_TQZ_IA32_8_a " "$work/out" ||
  fail "--tolerance 3: both named: $(tail -1 "$work/out")"

# A compare run as NEW, with MyCopy 10 % faster and entries that only OLD has: exit 0.
run --against "$gate/old.json" "$gate/new_faster.json"
[ "$status" = 0 ] || fail "nothing slower: exit status $status, expected 0 ($(cat "$work/err"))"
has "$work/out" "MyCopy${tab}faster${tab}1.000 [0.980, 1.020]${tab}0.900 [0.890, 0.910]${tab}-10.0 %"
has "$work/out" "StrCopy_RVM_IA32_1_a${tab}not compared${tab}only in $gate/old.json"
has "$work/out" "No entry slower than in $gate/old.json by more than 5 %"
[ ! -s "$work/err" ] || fail "nothing slower: standard error holds $(cat "$work/err")"

# The report into a file, the same lines as standard output.
run --against "$gate/old.json" "$gate/new_faster.json"
cp "$work/out" "$work/expected"
run --against "$gate/old.json" --out "$work/gate.txt" "$gate/new_faster.json"
[ "$status" = 0 ] && [ ! -s "$work/out" ] && cmp -s "$work/gate.txt" "$work/expected" ||
  fail "--out: status $status, file differs from standard output"

# Runs that cannot be compared, and wrong usage: exit 2 with the reason.
check_refused() {
  local expected=$1
  shift
  run "$@"
  [ "$status" = 2 ] || fail "$*: exit status $status, expected 2"
  grep -qF -- "$expected" "$work/err" || fail "$*: standard error lacks \"$expected\": $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$*: standard output holds $(cat "$work/out")"
}
check_refused "is of alpha (Blended_SSE2_AMD_F25_M17), NEW ($gate/other_host.json) of beta (Blended_SSE2_AMD_F25_M17): ratios of two machines are not compared" \
  --against "$gate/old.json" "$gate/other_host.json"
check_refused "of alpha (Blended_SSE2_Intel_F6_M15): ratios of two machines" \
  --against "$gate/old.json" "$gate/other_cpu.json"
check_refused "relative to the baseline StrCopy_RTL_IA32, NEW ($gate/other_baseline.json) to MyCopy" \
  --against "$gate/old.json" "$gate/other_baseline.json"
check_refused "OLD ($2/StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F25_M17.txt) is no rank or compare JSON" \
  --against "$2/StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F25_M17.txt" "$gate/new_slower.json"
check_refused "OLD ($gate/none.json) holds no results" --against "$gate/none.json" "$gate/new_slower.json"
check_refused "takes one NEW file, not 2" --against "$gate/old.json" "$gate/new_slower.json" "$gate/new_faster.json"
check_refused "--tolerance is for --against" --tolerance 3 "$gate/new_slower.json"
check_refused "--tolerance" --against "$gate/old.json" --tolerance -1 "$gate/new_slower.json"
check_refused "--against takes no --chart" --against "$gate/old.json" --chart "$work/chart.svg" "$gate/new_slower.json"
check_refused "is the input" --against "$gate/old.json" --out "$gate/old.json" "$gate/new_slower.json"
check_refused "--against takes no --format" --against "$gate/old.json" --format csv "$gate/new_slower.json"
[ ! -e "$work/chart.svg" ] || fail "a refused run drew a chart"

finish "the regression gate: slower exits 1 naming it, faster, overlapping and missing exit 0, other machines refused"
