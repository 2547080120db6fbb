#!/usr/bin/env bash
# The core's scores next to Google Benchmark's timing of the same workloads, per catalogue entry
# and sub-benchmark, as time per call:
#   perf/crosscheck/crosscheck.sh [entry ...]      default: every built-in entry
# Meridian's time per call is score / scale / calls per repeat (the score rests on the fastest
# of 12 repeats); Google Benchmark's is the smallest of 12 one-repeat iterations. The two
# programs run one after the other for each entry, in alternating order, so that a change of
# the machine's load falls on both. A run over all entries takes 10 to 20 minutes; the raw
# results stay in the folder named at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
scores=build/perf/crosscheck/crosscheck_scores
gbench=build/perf/crosscheck/crosscheck_gbench
for bin in "$scores" "$gbench"; do
    [ -x "$bin" ] || { echo "build first: cmake --build build --target $(basename "$bin")" >&2; exit 1; }
done
out=$(mktemp -d /tmp/crosscheck.XXXXXX)
if [ $# -gt 0 ]; then
    "$scores" --list | awk -F'\t' 'NR == FNR { want[$1] = 1; next } ($1 in want)' \
        <(printf '%s\n' "$@") - >"$out/entries.tsv"
else
    "$scores" --list >"$out/entries.tsv"
fi
echo "machine: $("$scores" --machine)" | tee "$out/load.txt"
echo "start: $(uptime)" | tee -a "$out/load.txt"
turn=0
while IFS=$'\t' read -r entry name; do
    run_scores() { "$scores" "$entry" >>"$out/scores.tsv"; }
    run_gbench() {
        "$gbench" --benchmark_filter="^${name}/" --benchmark_format=json \
            >"$out/gbench_$entry.json" 2>/dev/null
    }
    if [ $((turn % 2)) -eq 0 ]; then run_scores; run_gbench; else run_gbench; run_scores; fi
    turn=$((turn + 1))
    echo "entry $entry $name done, load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
done <"$out/entries.tsv"
echo "end: $(uptime)" | tee -a "$out/load.txt"
python3 "$(dirname "$0")/crosscheck_table.py" "$out"
echo "raw results: $out"
