#!/usr/bin/env bash
# The coverage of the Bench intervals of a run to a precision (coverage_sim.cpp): for each case,
# RUNS simulated runs split over PARALLEL processes, then per case the share of intervals that
# contain the true ratio, by how the entry stopped.
#   cmake --build build --target coverage_sim
#   taskset -c 2-14 perf/coverage/coverage_study.sh [runs [parallel [case...]]] > coverage.log
# Cases: quiet, loaded (the five entries of the design study), catalogue (75 entries, 500
# resamples a bootstrap to keep it affordable), precision2 (quiet, P = 2); fixed5 and fixed5loaded
# (quiet and loaded, five stages of every entry and no look: the intervals without the looks).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-200}
parallel=${2:-4}
shift 2 || shift $# || true
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(quiet loaded precision2 catalogue)
sim=${COVERAGE_SIM:-build/perf/coverage/coverage_sim}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "start $(date -u +%FT%TZ) commit $(git rev-parse --short HEAD) cpus $(taskset -pc $$ | sed 's/.*: //') load $(cut -d' ' -f1-3 /proc/loadavg)"
options() {
    case $1 in
    quiet) echo --placement 0.02 --drift 0.03 --noise 0.03 --disturbed 0.05 ;;
    loaded) echo --placement 0.03 --drift 0.10 --noise 0.06 --disturbed 0.40 ;;
    precision2) echo --placement 0.02 --drift 0.03 --noise 0.03 --disturbed 0.05 --precision 2 ;;
    fixed5) echo --placement 0.02 --drift 0.03 --noise 0.03 --disturbed 0.05 --fixed 5 ;;
    fixed5loaded) echo --placement 0.03 --drift 0.10 --noise 0.06 --disturbed 0.40 --fixed 5 ;;
    catalogue) echo --catalogue --precision 2 --resamples 500 --placement 0.02 --drift 0.03 --noise 0.03 --disturbed 0.05 ;;
    esac
}
for c in "${cases[@]}"; do
    share=$(((runs + parallel - 1) / parallel))
    for p in $(seq 1 "$parallel"); do
        # shellcheck disable=SC2046
        "$sim" --runs "$share" --seed "$p" $(options "$c") > "$out/$c.$p" &
    done
    wait
    echo "case $c: $(options "$c"), $((share * parallel)) runs, $(date -u +%T) load $(cut -d' ' -f1 /proc/loadavg)"
    cat "$out/$c".* | python3 -c '
import sys, collections
entries = [l.split() for l in sys.stdin if l.startswith(("entry", "run"))]
runs = [e for e in entries if e[0] == "run"]
rows = [e for e in entries if e[0] == "entry"]
by = collections.defaultdict(lambda: [0, 0])
for r in rows:
    for key in ("all", r[8], "twins" if r[3] == "1.4600" else None):
        if key:
            by[key][0] += int(r[7]); by[key][1] += 1
every = collections.defaultdict(lambda: True)
for r in rows:
    every[(r[1],) + tuple(sys.argv[1:])] &= r[7] == "1"
print("  coverage: " + ", ".join(f"{k} {c}/{n} = {100 * c / n:.1f} %" for k, (c, n) in sorted(by.items())))
print(f"  runs with every interval covering: {sum(every.values())}/{len(every)}")
looks = sorted(int(r[2]) for r in runs); workers = sorted(int(r[3]) for r in runs)
secs = sorted(float(r[4]) for r in runs)
mid = len(runs) // 2
print(f"  looks median {looks[mid]} (max {looks[-1]}), workers median {workers[mid]}, simulated seconds median {secs[mid]:.1f} (max {secs[-1]:.1f})")
hw = sorted(float(r[9]) for r in rows if r[8] == "precision")
if hw: print(f"  half-width of the 95 % interval of entries stopped by the precision: median {hw[len(hw) // 2]:.2f} %")
'
done
echo "end $(date -u +%FT%TZ) load $(cut -d' ' -f1-3 /proc/loadavg)"
