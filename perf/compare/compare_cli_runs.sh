#!/usr/bin/env bash
# The comparison as a user runs it: `meridian_cli compare` with its defaults, RUNS times each for
# the byte-identical twins StrCopy_RVM_IA32_2_a / StrCopy_RVM_IA32_3_a and for
# StrCopy_TQZ_IA32_8_a against StrCopy_RTL_IA32, one run at a time.
#   perf/compare/compare_cli_runs.sh [runs] [extra compare options...]     default 10 runs
# Prints each run's CSV row per sub-benchmark (prefixed with case, run and load), then per case
# and sub-benchmark the ratio's range over the runs, its width in percentage points, the median
# half-width of the 95 % interval and the verdicts.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-10}
shift || true
cli=build/cli/meridian_cli
[ -x "$cli" ] || { echo "build first: cmake --build build --target meridian_cli" >&2; exit 1; }

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) CPUs"
echo "start: $(uptime)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run_case() {
    local name=$1
    shift
    for run in $(seq 1 "$runs"); do
        local load
        load=$(cut -d' ' -f1 /proc/loadavg)
        "$cli" compare --format csv "$@" | tail -n +2 | tr -d '\r' |
            sed "s/^/$name,$run,$load,/" | tee -a "$log"
    done
}
run_case twins --filter '^StrCopy_RVM_IA32_[23]_a$' "$@"
run_case pair --filter '^StrCopy_TQZ_IA32_8_a$' --baseline StrCopy_RTL_IA32 "$@"
echo "end: $(uptime)"
# Fields: case, run, load, then compare's CSV columns (entry, alignment, sub, repeats,
# ns_per_call, min, p10, median, mad, stddev, cv, score, ratio, ratio_low, ratio_high, verdict,
# baseline, noisy).
python3 - "$log" <<'SUMMARY'
import collections, sys
rows = collections.defaultdict(list)
for line in open(sys.argv[1]):
    f = line.rstrip("\n").split(",")
    if f[18] != "baseline":
        rows[(f[0], f[3], f[5])].append((float(f[15]), float(f[16]), float(f[17]), f[18]))
for (case, entry, sub), r in rows.items():
    ratios = [x[0] for x in r]
    halves = sorted((x[2] - x[1]) * 50 for x in r)
    verdicts = collections.Counter(x[3] for x in r)
    print(f"{case} {entry} {sub}: {min(ratios):.4f} .. {max(ratios):.4f} "
          f"(width {(max(ratios) - min(ratios)) * 100:.2f} points), "
          f"interval +-{halves[len(halves) // 2]:.2f} %, verdicts "
          + ", ".join(f"{v} {n}" for v, n in sorted(verdicts.items())))
SUMMARY
