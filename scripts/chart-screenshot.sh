#!/usr/bin/env bash
# Takes the picture of the window with its chart open after a whole "Benchmark All":
#   scripts/chart-screenshot.sh [OUTPUT.png]
# Starts the window under Xvfb in a temporary folder, clicks the chart's speed button and then
# "Benchmark All" (xdotool), waits until the run has written its benchmark file, and takes the
# screen with ImageMagick's import. The run measures all 75 entries, so it takes minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$root/docs/chart-window.png}")
program=$root/build/app/meridian
[ -x "$program" ] || { echo "chart-screenshot: build first (scripts/build.sh)" >&2; exit 1; }
for tool in Xvfb xdotool import; do
  command -v $tool > /dev/null || { echo "chart-screenshot: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done

# The main window (926 x 621) above the chart window (1100 x 620).
. "$root/scripts/xvfb.sh"
start_xvfb chart-screenshot 1100x1250
export DISPLAY=$display

(cd "$work" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" \
  > "$work/stdout.txt" 2> "$work/stderr.txt") &
program_pid=$!

main=$(timeout 30 xdotool search --sync --onlyvisible --name '^StrCopy Bencmark' | head -1)
xdotool windowmove "$main" 0 0
sleep 1
# The chart's speed button beside Save, then "Benchmark All".
xdotool mousemove --window "$main" 51 19 click 1
chart=$(timeout 30 xdotool search --sync --onlyvisible --name '^Benchmark chart$' | head -1)
xdotool windowmove "$chart" 0 630
sleep 1
xdotool mousemove --window "$main" 376 588 click 1
xdotool mousemove 1090 10 # the pointer off both windows, so no tool tip shows

# The benchmark file is written when the run has ended.
for _ in $(seq 1800); do
  compgen -G "$work/StrCopy_*_Benchmark_*.txt" > /dev/null && break
  kill -0 "$program_pid" 2> /dev/null || { echo "chart-screenshot: the program ended" >&2; cat "$work/stderr.txt" >&2; exit 1; }
  sleep 1
done
compgen -G "$work/StrCopy_*_Benchmark_*.txt" > /dev/null || { echo "chart-screenshot: no benchmark file after 30 minutes" >&2; exit 1; }
sleep 3
mkdir -p "$(dirname "$output")"
import -window root "$output"
echo "chart-screenshot: $output ($(grep -c $'\t' "$work"/StrCopy_*_Benchmark_*.txt) lines in the benchmark file)"
