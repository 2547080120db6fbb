#!/usr/bin/env bash
# `meridian_cli rank` over all 75 entries with its defaults, RUNS times in a row, beside one
# `meridian_cli benchmark` over all 75, each timed with its peak memory (GNU time: the largest
# resident set of the program and of any of its worker processes).
#   perf/ranking/rank_all.sh [runs [rank options...]]     default 2 runs, rank's defaults
# Prints the wall times, their ratio, the twins' Bench ratios (RVM_IA32_3_x over RVM_IA32_2_x),
# the looks and unsettled entries, and for every two runs Spearman's rank correlation of their
# Bench ratios, the entry pairs that both runs' intervals separate but order oppositely, and the
# share of entries whose Bench in the later run lies inside the earlier run's interval.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-2}
shift || true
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
    timed "rank$run" "$cli" rank --format json "$@" || true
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
          f"{len(b)} ranked; looks {doc['context'].get('looks')}, precision "
          f"{doc['context'].get('precision')}; "
          f"unsettled {sum(r.get('verdict') == 'unsettled' for r in b.values())}; "
          f"warnings {[w['code'] + str(w['sub']) for w in doc['context']['warnings']]}")
    widths = sorted((r["ratio_high"] - r["ratio_low"]) / 2 / r["ratio"] * 100 for r in b.values()
                    if r.get("verdict") != "baseline")
    print(f"  Bench half-width: median {widths[len(widths) // 2]:.2f} %, largest {widths[-1]:.2f} %")
    worst = 0
    for x in "abcd":
        p, q = b[f"StrCopy_RVM_IA32_3_{x}"], b[f"StrCopy_RVM_IA32_2_{x}"]
        r = p["ratio"] / q["ratio"]
        worst = max(worst, abs(r - 1))
        overlap = p["ratio_low"] <= q["ratio_high"] and q["ratio_low"] <= p["ratio_high"]
        print(f"  RVM_IA32_3_{x} / RVM_IA32_2_{x} Bench: {r:.4f}, intervals "
              f"{'overlap' if overlap else 'apart'}")
    if "TwinCopyA" in b and "TwinCopyB" in b:
        r = b["TwinCopyB"]["ratio"] / b["TwinCopyA"]["ratio"]
        worst = max(worst, abs(r - 1))
        print(f"  TwinCopyB / TwinCopyA Bench: {r:.4f}")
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
    common = sorted(set(a) & set(c))

    def ranks(d):
        order = sorted(common, key=lambda n: d[n]["ratio"])
        return {n: k for k, n in enumerate(order)}

    ra, rc = ranks(a), ranks(c)
    n = len(common)
    rho = 1 - 6 * sum((ra[x] - rc[x]) ** 2 for x in common) / (n * (n * n - 1))
    inside = sum(a[x]["ratio_low"] <= c[x]["ratio"] <= a[x]["ratio_high"] for x in common)
    print(f"runs {i + 1} and {j + 1}: Spearman {rho:.4f} over {n}; {separated} pairs separated by "
          f"both, {opposite} ordered oppositely ({100 * opposite / max(separated, 1):.2f} %); run "
          f"{j + 1}'s Bench inside run {i + 1}'s interval for {inside} of {n}")
SUMMARY
