#!/usr/bin/env bash
# Set-up, build and the main job: an unattended "Validate All" and "Benchmark All" of all 75
# candidates, writing fresh validation and benchmark files into results/. Without a display the
# program runs on Qt's offscreen platform and prints every report line as it goes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
mkdir -p results
cd results
# -C on the first run only: it deletes both result files, so the second run must not repeat it.
../build/app/meridian -C -V
../build/app/meridian -B
echo
echo "Result files in $(pwd):"
ls -1 StrCopy_*.txt
