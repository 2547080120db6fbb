#!/usr/bin/env bash
# What the sandbox of an own routine's worker costs its scores: one own routine (the example
# MyStrCopy) benchmarked with and without its sandbox (--no-sandbox), taking turns in one run of
# this script, ROUNDS times, each on one CPU:
#   perf/sandbox/sandbox_cost.sh [BUILD_DIR] [ROUNDS] [CPU]
# Prints each round's three scores and total (lower is faster) for both, and the median ratio of
# the totals (sandboxed / unconfined) over the rounds.
set -euo pipefail
build=${1:-build}
rounds=${2:-6}
cpu=${3:-2}
build=$(cd "$build" && pwd)
object="$build/examples/libmystrcopy.so"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "machine: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg); CPU $cpu"
printf '%-6s %-11s %6s %6s %6s %7s\n' round sandbox Sub1 Sub2 Sub3 total
ratios=()
for ((round = 1; round <= rounds; round++)); do
  declare -A total=()
  # Which goes first alternates, so a drift of the machine favours neither.
  if ((round % 2)); then order="on off"; else order="off on"; fi
  for mode in $order; do
    extra=()
    [ "$mode" = off ] && extra=(--no-sandbox)
    line=$(cd "$work" && taskset -c "$cpu" "$build/cli/meridian_cli" benchmark --filter '^MyCopy$' \
      --candidate "$object:MyStrCopy=MyCopy" "${extra[@]}" 2>/dev/null | grep '^MyCopy')
    read -r _ _ s1 s2 s3 sum <<< "$line"
    total[$mode]=$sum
    printf '%-6s %-11s %6s %6s %6s %7s\n' "$round" "$([ "$mode" = on ] && echo confined || echo unconfined)" \
      "$s1" "$s2" "$s3" "$sum"
  done
  ratios+=("$(awk -v a="${total[on]}" -v b="${total[off]}" 'BEGIN { printf "%.4f", a / b }')")
done
printf '%s\n' "${ratios[@]}" | sort -n |
  awk '{ r[NR] = $1 } END { m = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2;
        printf "median ratio of totals (confined / unconfined) over %d rounds: %.4f (range %s .. %s)\n",
               NR, m, r[1], r[NR] }'
