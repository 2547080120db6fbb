#!/usr/bin/env bash
# How meridian_report's time grows with the number of distinct entries: benchmark JSON of N own
# routines (three sub-benchmark rows each) for N = 12,500 ... 100,000, each size timed in turns
# with the others, RUNS rounds; prints per N the median wall time, the spread (min-max) and the
# ratio of the median to that of half as many entries (2.0 = linear, 4.0 = quadratic).
#   perf/report/report_scaling.sh [RUNS]     (default 5; build first)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
report=build/report/meridian_report
[ -x "$report" ] || { echo "build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(12500 25000 50000 100000)
for n in "${sizes[@]}"; do
  /usr/bin/python3 - "$n" > "$work/$n.json" <<'PY'
import json, sys
n = int(sys.argv[1])
rows = [{"name": "E%06d/Sub%d" % (i, s), "score": 100 + (i * 7 + s) % 1000, "alignment": "0"}
        for i in range(n) for s in (1, 2, 3)]
rows += [{"name": "StrCopy_RTL_IA32/Sub%d" % s, "score": 500} for s in (1, 2, 3)]
json.dump({"context": {"cpu_tag": "Blended_SSE2_T"}, "benchmarks": rows}, sys.stdout)
PY
done
declare -A times
for ((r = 0; r < runs; r++)); do
  for n in "${sizes[@]}"; do
    start=$(date +%s.%N)
    "$report" "$work/$n.json" --format csv --out - > /dev/null
    end=$(date +%s.%N)
    times[$n]+="$(echo "$end - $start" | bc) "
  done
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
previous=""
for n in "${sizes[@]}"; do
  read -r median low high < <(echo "${times[$n]}" | tr ' ' '\n' | grep . | sort -n |
    awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                              print m, v[1], v[NR] }')
  ratio="-"
  [ -n "$previous" ] && ratio=$(echo "scale=2; $median / $previous" | bc)
  printf "%7d entries: median %.3f s (%.3f-%.3f), x%s against half as many\n" "$n" "$median" "$low" "$high" "$ratio"
  previous=$median
done
