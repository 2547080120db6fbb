#!/bin/bash
# The estimate compare and rank print at their start against their wall time: RUNS rounds of
# four runs with defaults (the twins and a pair with compare, rank of TQZ_IA32_8 and of
# RVM_IA32), one line each: the estimate, the wall time, the one-minute load at the end.
#   perf/ranking/estimate_runs.sh [RUNS] [MERIDIAN_CLI]   (default 3, build/cli/meridian_cli)
set -u
runs=${1:-3}
cli=${2:-build/cli/meridian_cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "# $(date -u '+%F %T') UTC, $(nproc) CPUs in the affinity set, load $(cut -d' ' -f1-3 /proc/loadavg)"
run() {
    local name=$1
    shift
    local start end
    start=$(date +%s.%N)
    "$cli" "$@" --progress > "$work/out" 2> "$work/err"
    end=$(date +%s.%N)
    printf '%s | %s | wall %.1f s | load %s\n' "$name" \
        "$(grep -o 'about [0-9:]* in all' "$work/err" | head -1)" \
        "$(echo "$end - $start" | bc)" "$(cut -d' ' -f1 /proc/loadavg)"
}
for i in $(seq "$runs"); do
    run "twins $i" compare --filter '^StrCopy_RVM_IA32_[23]_a$'
    run "pair $i" compare --filter '^StrCopy_TQZ_IA32_8_a$' --baseline StrCopy_RTL_IA32
    run "rank TQZ_IA32_8 $i" rank --filter 'TQZ_IA32_8'
    run "rank RVM_IA32 $i" rank --filter 'RVM_IA32'
done
