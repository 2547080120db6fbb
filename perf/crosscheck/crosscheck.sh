#!/usr/bin/env bash
# The core's scores next to Google Benchmark's timing of the same workloads, per catalogue entry
# and sub-benchmark, as time per call:
#   perf/crosscheck/crosscheck.sh [entry ...]      default: every catalogue entry
#   ROUNDS=N perf/crosscheck/crosscheck.sh ...     rounds per entry, default 3
# Both sides run in the one program, so the candidates lie at the same addresses for both.
# Meridian's time per call is score / scale / calls per repeat (the score rests on the fastest
# of 12 repeats); Google Benchmark's is the smallest of 12 one-repeat iterations. For each entry
# the two programs run in turn, alternating which goes first, ROUNDS times, and each cell takes
# the best round of each harness: on a shared machine whole seconds run at half speed now and
# then, and a single round of either harness can fall entirely into such a stretch. A run of 3
# rounds over all 75 entries takes about 40 minutes; the raw results stay in the folder named
# at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/perf/crosscheck/crosscheck
[ -x "$bin" ] || { echo "build first: cmake --build build --target crosscheck" >&2; exit 1; }
out=$(mktemp -d /tmp/crosscheck.XXXXXX)
if [ $# -gt 0 ]; then
    "$bin" --list | awk -F'\t' 'NR == FNR { want[$1] = 1; next } ($1 in want)' \
        <(printf '%s\n' "$@") - >"$out/entries.tsv"
else
    "$bin" --list >"$out/entries.tsv"
fi
echo "machine: $("$bin" --machine)" | tee "$out/load.txt"
echo "start: $(uptime)" | tee -a "$out/load.txt"
rounds=${ROUNDS:-3}
turn=0
while IFS=$'\t' read -r entry name; do
    for round in $(seq 1 "$rounds"); do
        run_scores() { "$bin" --scores "$entry" >>"$out/scores.tsv"; }
        run_gbench() {
            "$bin" --benchmark_filter="^${name}/" --benchmark_format=json \
                >"$out/gbench_${entry}_$round.json" 2>/dev/null
        }
        if [ $((turn % 2)) -eq 0 ]; then run_scores; run_gbench; else run_gbench; run_scores; fi
        turn=$((turn + 1))
    done
    echo "entry $entry $name done, load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
done <"$out/entries.tsv"
echo "end: $(uptime)" | tee -a "$out/load.txt"
python3 "$(dirname "$0")/crosscheck_table.py" "$out"
echo "raw results: $out"
