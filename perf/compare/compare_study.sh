#!/usr/bin/env bash
# The comparison study: how steady a ratio is from one process run to the next.
#   perf/compare/compare_study.sh [runs [case...]] > study.log   default 10 runs, every case
# (cases: methods = twins, pair and copies; workers; budgets; repeats)
# Cases: (a) the byte-identical twins StrCopy_RVM_IA32_2_a / StrCopy_RVM_IA32_3_a, (b)
# StrCopy_TQZ_IA32_8_a against StrCopy_RTL_IA32, (c) the four alignment copies of
# StrCopy_TQZ_IA32_8. For each, long repeats (12 of each entry in turn, fastest of each) and
# interleaved short repeats with the same total time alternate run by run; then the twins again
# in one process instead of 256 workers and with other budgets, the pair with a budget of 8 s,
# and both with short repeats of 0.5 to 8 ms instead of 2 ms.
# Every line is a raw result; compare_table.py turns the log into the tables of docs/comparison.md. One
# measuring process runs at a time; the whole study takes about 50 minutes
# (perf/compare/study-2026-12-21.log and study-quiet-2026-12-21.log are two, without the
# per-worker lines; STUDY.md holds their tables).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-10}
shift || true
cases=${*:-methods workers budgets repeats}
wanted() { [[ " $cases " == *" $1 "* ]]; }
bin=build/perf/compare/compare_study
[ -x "$bin" ] || { echo "build first: cmake --build build --target compare_study" >&2; exit 1; }

twins=(StrCopy_RVM_IA32_2_a StrCopy_RVM_IA32_3_a)
pair=(StrCopy_RTL_IA32 StrCopy_TQZ_IA32_8_a)
copies=(StrCopy_TQZ_IA32_8_a StrCopy_TQZ_IA32_8_b StrCopy_TQZ_IA32_8_c StrCopy_TQZ_IA32_8_d)

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) CPUs"
echo "start: $(uptime)"

# Long repeats, then short repeats with the budget that spends the same time.
method_case() {
    local name=$1
    shift
    local n=$#
    for run in $(seq 1 "$runs"); do
        local out seconds
        out=$("$bin" long "$@")
        seconds=$(echo "$out" | awk 'END { print $NF }')
        echo "$out" | sed "s/^/case $name run $run load $(cut -d' ' -f1 /proc/loadavg) /"
        local budget
        budget=$(awk -v s="$seconds" -v n="$n" 'BEGIN { printf "%.3f", s / (3 * n) }')
        "$bin" short --budget "$budget" --seed "$run" "$@" |
            sed "s/^/case $name run $run load $(cut -d' ' -f1 /proc/loadavg) budget $budget /"
    done
}

# Short repeats only, with the given options.
short_case() {
    local name=$1 options=$2
    shift 2
    for run in $(seq 1 "$runs"); do
        # shellcheck disable=SC2086
        "$bin" short $options --seed "$run" "$@" |
            sed "s/^/case $name run $run load $(cut -d' ' -f1 /proc/loadavg) /"
    done
}

if wanted methods; then
    method_case twins "${twins[@]}"
    method_case pair "${pair[@]}"
    method_case copies "${copies[@]}"
fi
if wanted workers; then
    short_case "twins-workers-1" "--budget 2 --workers 1" "${twins[@]}"
fi
if wanted budgets; then
    for budget in 0.5 1 4; do
        short_case "twins-budget-$budget" "--budget $budget" "${twins[@]}"
    done
    short_case "pair-budget-8" "--budget 8" "${pair[@]}"
fi
if wanted repeats; then
    for ms in 0.5 1 4 8; do
        short_case "twins-repeat-$ms-ms" "--budget 2 --repeat-ms $ms" "${twins[@]}"
        short_case "pair-repeat-$ms-ms" "--budget 2 --repeat-ms $ms" "${pair[@]}"
    done
fi
echo "end: $(uptime)"
