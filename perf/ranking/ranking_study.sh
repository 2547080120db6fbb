#!/usr/bin/env bash
# Workers side by side: do the ratios hold? `meridian_cli compare` with --jobs 1, 4, 8 and every
# CPU at the same budget (so the same workers and the same total turns), RUNS times each, for
#   twins   StrCopy_RVM_IA32_3_a against its byte-identical StrCopy_RVM_IA32_2_a,
#   pair    StrCopy_TQZ_IA32_8_a against StrCopy_RTL_IA32,
#   copies  StrCopy_TQZ_IA32_8_b, _c, _d against the alignment copy _a.
#   perf/ranking/ranking_study.sh [runs] [budget]          default 3 runs, budget 1
# JOBS="4 8" and CASES="twins pair" narrow the study.
# Prints one CSV row per run, case, jobs, entry and sub-benchmark (Bench included), then per
# case, entry, sub-benchmark and jobs the ratio's range over the runs and the verdicts.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
budget=${2:-1}
cli=${MERIDIAN_CLI:-build/cli/meridian_cli}
[ -x "$cli" ] || { echo "build first: cmake --build build --target meridian_cli" >&2; exit 1; }
all=$(nproc)
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $all CPUs"
echo "start: $(uptime)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for run in $(seq 1 "$runs"); do
    for jobs in ${JOBS:-1 4 8 $all}; do
        for spec in "twins|^StrCopy_RVM_IA32_[23]_a$|StrCopy_RVM_IA32_2_a" \
                    "pair|^StrCopy_TQZ_IA32_8_a$|StrCopy_RTL_IA32" \
                    "copies|^StrCopy_TQZ_IA32_8_[abcd]$|StrCopy_TQZ_IA32_8_a"; do
            IFS='|' read -r name filter baseline <<<"$spec"
            [[ " ${CASES:-twins pair copies} " == *" $name "* ]] || continue
            load=$(cut -d' ' -f1 /proc/loadavg)
            start=$(date +%s.%N)
            "$cli" compare --format csv --budget "$budget" --jobs "$jobs" --filter "$filter" \
                --baseline "$baseline" 2>/dev/null | tail -n +2 | tr -d '\r' > "$log.one"
            seconds=$(echo "$(date +%s.%N) - $start" | bc)
            sed "s/^/$run,$name,$jobs,$load,$seconds,/" "$log.one" | tee -a "$log"
        done
    done
done
rm -f "$log.one"
echo "end: $(uptime)"
# Fields: run, case, jobs, load, seconds, then compare's CSV columns (entry, alignment, sub,
# repeats, ns_per_call, min, p10, median, mad, stddev, cv, score, ratio, ratio_low, ratio_high,
# verdict, baseline, noisy).
python3 - "$log" <<'SUMMARY'
import collections, sys
rows = collections.defaultdict(list)
seconds = collections.defaultdict(list)
for line in open(sys.argv[1]):
    f = line.rstrip("\n").split(",")
    seconds[(f[1], f[2])].append(float(f[4]))
    if f[20] != "baseline":
        rows[(f[1], f[5], f[7], int(f[2]))].append((float(f[17]), float(f[18]), float(f[19]), f[20]))
print("case entry sub jobs: ratio range over runs (width), median interval half-width, verdicts")
for key in sorted(rows):
    r = rows[key]
    ratios = [x[0] for x in r]
    halves = sorted((x[2] - x[1]) * 50 for x in r)
    verdicts = collections.Counter(x[3] for x in r)
    print(f"{key[0]} {key[1]} {key[2]} jobs {key[3]}: {min(ratios):.4f} .. {max(ratios):.4f} "
          f"({(max(ratios) - min(ratios)) * 100:.2f} points), +-{halves[len(halves) // 2]:.2f} %, "
          + ", ".join(f"{v} {n}" for v, n in sorted(verdicts.items())))
print("case jobs: wall seconds per run")
for key in sorted(seconds, key=lambda k: (k[0], int(k[1]))):
    s = seconds[key]
    print(f"{key[0]} jobs {key[1]}: {min(s):.1f} .. {max(s):.1f}")
SUMMARY
