#!/usr/bin/env bash
# Takes a screenshot of the main window under Xvfb, some seconds into an unattended
# "Benchmark All", so that the report pane and the result boxes hold values:
#   scripts/screenshot.sh [OUTPUT.png] [SECONDS]
# Needs a build (scripts/build.sh), Xvfb and ImageMagick's import (scripts/setup.sh installs
# both). Runs in a temporary folder, so no result file is left behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$root/docs/screenshot.png}")
seconds=${2:-25}
program=$root/build/app/meridian
[ -x "$program" ] || { echo "screenshot: build first (scripts/build.sh)" >&2; exit 1; }

. "$root/scripts/xvfb.sh"
start_xvfb screenshot 1024x720

(cd "$work" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" -B \
  > "$work/stdout.txt" 2> "$work/stderr.txt") &
program_pid=$!
sleep "$seconds"
kill -0 "$program_pid" 2> /dev/null || { echo "screenshot: the program ended" >&2; cat "$work/stderr.txt" >&2; exit 1; }
mkdir -p "$(dirname "$output")"
DISPLAY="$display" import -window root "$output"
echo "screenshot: $output ($(grep -c $'\t' "$work/stdout.txt") report lines so far)"
