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

display=""
for n in $(seq 90 110); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "screenshot: no free X display number" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid="" program_pid=""
cleanup() {
  [ -z "$program_pid" ] || kill "$program_pid" 2> /dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x720x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

(cd "$work" && exec env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$program" -B \
  > "$work/stdout.txt" 2> "$work/stderr.txt") &
program_pid=$!
sleep "$seconds"
kill -0 "$program_pid" 2> /dev/null || { echo "screenshot: the program ended" >&2; cat "$work/stderr.txt" >&2; exit 1; }
mkdir -p "$(dirname "$output")"
DISPLAY="$display" import -window root "$output"
echo "screenshot: $output ($(grep -c $'\t' "$work/stdout.txt") report lines so far)"
