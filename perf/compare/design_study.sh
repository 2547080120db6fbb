#!/usr/bin/env bash
# The rounds of `compare` and `rank` measured both ways on the same CPUs, RUNS times, the arms
# taking turns within each run (their order alternating):
#   whole  compare, every entry in every round (--round-size 0)
#   dealt  compare, a round the baseline and 3 others dealt from a shuffled deck (the default)
#   rank   rank --no-validate with its defaults, the same entries
# Entries: the twins StrCopy_RVM_IA32_2_a / _3_a, StrCopy_TQZ_IA32_8_a, StrCopy_TQZ_MMX_1_a and
# the own routine of examples/own_routine, against StrCopy_RTL_IA32.
#   taskset -c 2-14 perf/compare/design_study.sh [runs [arms...]] > design.log
#   perf/compare/design_table.py design.log
# Default 10 runs of all three arms; every run of an arm uses the run's number as its --seed.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-10}
shift || true
arms=("$@")
[ ${#arms[@]} -gt 0 ] || arms=(whole dealt rank)
cli=${MERIDIAN_CLI:-build/cli/meridian_cli}
so=${MERIDIAN_OWN:-build/examples/libmystrcopy.so}
filter='^(StrCopy_RTL_IA32|StrCopy_RVM_IA32_[23]_a|StrCopy_TQZ_IA32_8_a|StrCopy_TQZ_MMX_1_a|MyStrCopy)$'
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "start $(date -u +%FT%TZ) commit $(git rev-parse --short HEAD) cpus $(taskset -pc $$ | sed 's/.*: //') load $(cut -d' ' -f1-3 /proc/loadavg)"
arm() { # name, seed
    case $1 in
    whole) echo compare --round-size 0 --baseline StrCopy_RTL_IA32 ;;
    dealt) echo compare --baseline StrCopy_RTL_IA32 ;;
    rank) echo rank --no-validate ;;
    esac
}
for run in $(seq 1 "$runs"); do
    order=("${arms[@]}")
    if [ $((run % 2)) -eq 0 ]; then # the other way round every second run
        reversed=()
        for ((k = ${#order[@]} - 1; k >= 0; k--)); do reversed+=("${order[k]}"); done
        order=("${reversed[@]}")
    fi
    for a in "${order[@]}"; do
        # shellcheck disable=SC2046
        /usr/bin/time -f "%e" -o "$out/time" "$cli" $(arm "$a") --candidate "$so:MyStrCopy" \
            --filter "$filter" --seed "$run" --format json --out "$out/$a.json" 2>"$out/err" ||
            { echo "failed $a $run: $(tail -1 "$out/err")"; continue; }
        echo "time $a $run $(cat "$out/time") load $(cut -d' ' -f1 /proc/loadavg)"
        python3 - "$a" "$run" "$out/$a.json" <<'ROWS'
import json, sys
arm, run, path = sys.argv[1:]
doc = json.load(open(path))
for r in doc["benchmarks"]:
    if r.get("run_type") == "aggregate" and r["name"].endswith("_median") and "ratio" in r:
        entry, sub = r["run_name"].rsplit("/", 1)
        print(f"row {arm} {run} {entry} {sub} {r['ratio']:.5f} {r['ratio_low']:.5f} "
              f"{r['ratio_high']:.5f} {r.get('verdict', '-')}")
c = doc["context"]
print(f"looks {arm} {run} {c.get('looks')} warnings {','.join(w['code'] for w in c['warnings']) or '-'}")
ROWS
    done
done
echo "end $(date -u +%FT%TZ) load $(cut -d' ' -f1-3 /proc/loadavg)"
