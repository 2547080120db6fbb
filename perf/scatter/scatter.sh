#!/usr/bin/env bash
# The spread a Spread Test shows (21 measurements, (max - min) x 100 / mean of Bench), for the
# reference routine, a block routine and a byte routine, measured in alternating runs without
# and with pinning the measuring thread to the processor it runs on:
#   perf/scatter/scatter.sh [pairs] [entry ...]     default: 3 pairs; entries 0, 63, 1
# One run of 21 measurements takes 1 to 5 minutes depending on the routine; 3 pairs of the three
# default entries take about 45 minutes. Runs one measuring process at a time.
set -euo pipefail
cd "$(dirname "$0")/../.."
pairs=${1:-3}
shift || true
entries=("$@")
[ ${#entries[@]} -eq 0 ] && entries=(0 63 1)
bin=build/perf/scatter/scatter_spread
[ -x "$bin" ] || { echo "build first: cmake --build build --target scatter_spread" >&2; exit 1; }
# Every run's line, with each measurement's Bench, stays here for a closer look.
runs=$(mktemp /tmp/scatter.XXXXXX)

machine=build/perf/crosscheck/crosscheck
if [ -x "$machine" ]; then
    echo "machine: $("$machine" --machine)"
else
    echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) CPUs"
fi
echo "start: $(uptime)"
printf '%-5s %-22s %-6s %-4s %7s %6s %6s %5s  %s\n' \
    pair name mode "" spread min max moves "load (1 min)"
for pair in $(seq 1 "$pairs"); do
    for entry in "${entries[@]}"; do
        for mode in free pinned; do
            args=("$entry")
            [ "$mode" = pinned ] && args+=(--pin)
            line=$("$bin" "${args[@]}")
            load=$(cut -d' ' -f1 /proc/loadavg)
            echo "$pair	$line" >>"$runs"
            echo "$line" | awk -F'\t' -v pair="$pair" -v load="$load" \
                '{ printf "%-5s %-22s %-6s %-4s %7s %6s %6s %5s  %s\n", pair, $2, $3, "", $4, $5, $6, $7, load }'
        done
    done
done
echo "end: $(uptime)"
echo
echo "median spread [%] per routine and mode (spreads as the Spread Test shows them):"
awk -F'\t' '
  function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { key = $3 SUBSEP $4; spreads[key] = spreads[key] " " $5; names[$3] = 1; all[$4] = all[$4] " " $5 }
  END {
    for (name in names)
      printf "  %-22s free %-24s median %5.1f   pinned %-24s median %5.1f\n", name,
        spreads[name, "free"], median(spreads[name, "free"]),
        spreads[name, "pinned"], median(spreads[name, "pinned"])
    f = median(all["free"]); p = median(all["pinned"])
    printf "  all runs               free median %.1f, pinned median %.1f: pinning %s the median spread\n",
      f, p, p < f ? "lowers" : "does not lower"
  }' "$runs"
echo "raw runs: $runs"
