#!/usr/bin/env bash
# Wall time of an unattended "Validate All" (-C -V, offscreen) with 1, 2, 4, 8 and all CPUs'
# worth of worker processes, for both programs:
#   perf/validation/parallel_validate_all.sh [BUILD_DIR]
# Each run goes into a fresh folder; the blocks of every run are compared with the first one's
# (apart from the two header lines, which carry the date and the measured clock), so a figure is only printed for a run that gave the same verdicts.
set -euo pipefail
build=${1:-build}
build=$(cd "$build" && pwd)
cpus=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "machine: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-18s %6s %10s %8s\n' program jobs "wall (s)" speed-up
for program in meridian meridian_guarded; do
  first="" base=""
  for jobs in 1 2 4 8 "$cpus"; do
    dir="$work/$program-$jobs"
    mkdir "$dir"
    start=$(date +%s.%N)
    (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM MERIDIAN_JOBS="$jobs" \
      "$build/app/$program" -C -V > /dev/null 2>&1)
    end=$(date +%s.%N)
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
    file=$(ls "$dir"/StrCopy_*_Validation_*.txt)
    if [ -z "$first" ]; then first=$file base=$wall; fi
    cmp -s <(tail -n +3 "$first") <(tail -n +3 "$file") || { echo "$program $jobs: blocks differ"; exit 1; }
    printf '%-18s %6s %10s %8s\n' "$program" "$jobs" "$wall" \
      "$(awk -v a="$base" -v b="$wall" 'BEGIN { printf "%.2f", a / b }')"
  done
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
