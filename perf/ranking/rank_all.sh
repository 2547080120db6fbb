#!/usr/bin/env bash
# `meridian_cli rank` over all 75 entries with its defaults, RUNS times in a row, beside one
# `meridian_cli benchmark` over all 75, each timed with its peak memory (GNU time: the largest
# resident set of the program and of any of its worker processes).
#   perf/ranking/rank_all.sh [runs]           default 2
# Prints the wall times, their ratio, the twins' Bench ratios (RVM_IA32_3_x over RVM_IA32_2_x)
# and, over the runs, the share of entry pairs that two runs' intervals both separate but order
# oppositely.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-2}
cli=${MERIDIAN_CLI:-build/cli/meridian_cli}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "start: $(uptime)"
timed() { # name, then the command
    local name=$1
    shift
    /usr/bin/time -f "%e %M" -o "$out/$name.time" "$@" > "$out/$name.json" 2>"$out/$name.err"
    echo "$name: $(cat "$out/$name.time" | awk '{print $1 " s, peak " $2 / 1024 " MB"}'), load $(cut -d' ' -f1-3 /proc/loadavg)"
}
timed benchmark "$cli" benchmark --format json || true
for run in $(seq 1 "$runs"); do
    timed "rank$run" "$cli" rank --format json || true
done
echo "end: $(uptime)"
python3 - "$out" "$runs" <<'SUMMARY'
import itertools, json, sys
out, runs = sys.argv[1], int(sys.argv[2])
bench = float(open(f"{out}/benchmark.time").read().split()[0])
benches = []
for run in range(1, runs + 1):
    seconds = float(open(f"{out}/rank{run}.time").read().split()[0])
    doc = json.load(open(f"{out}/rank{run}.json"))
    b = {r["run_name"][:-6]: r for r in doc["benchmarks"] if r["name"].endswith("/Bench_median")}
    benches.append(b)
    print(f"rank {run}: {seconds:.1f} s = {seconds / bench:.3f} of benchmark's {bench:.1f} s; "
          f"{len(b)} ranked; warnings {[w['code'] + str(w['sub']) for w in doc['context']['warnings']]}")
    worst = 0
    for x in "abcd":
        r = b[f"StrCopy_RVM_IA32_3_{x}"]["ratio"] / b[f"StrCopy_RVM_IA32_2_{x}"]["ratio"]
        worst = max(worst, abs(r - 1))
        print(f"  RVM_IA32_3_{x} / RVM_IA32_2_{x} Bench: {r:.4f}")
    print(f"  worst twin difference {worst * 100:.2f} %")
for i, j in itertools.combinations(range(runs), 2):
    a, c = benches[i], benches[j]
    separated = opposite = 0
    for p, q in itertools.combinations(sorted(set(a) & set(c)), 2):
        sa = a[p]["ratio_high"] < a[q]["ratio_low"] or a[q]["ratio_high"] < a[p]["ratio_low"]
        sc = c[p]["ratio_high"] < c[q]["ratio_low"] or c[q]["ratio_high"] < c[p]["ratio_low"]
        if sa and sc:
            separated += 1
            opposite += (a[p]["ratio"] < a[q]["ratio"]) != (c[p]["ratio"] < c[q]["ratio"])
    print(f"runs {i + 1} and {j + 1}: {separated} pairs separated by both, {opposite} ordered "
          f"oppositely ({100 * opposite / max(separated, 1):.2f} %)")
SUMMARY
