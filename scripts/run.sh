#!/usr/bin/env bash
# Set-up, build and the main job: an unattended "Validate All" and "Benchmark All" of all 75
# candidates, writing fresh validation and benchmark files into run-results/. Without a display the
# program runs on Qt's offscreen platform and prints every report line as it goes. Ends non-zero
# when a run did not complete or an entry failed validation (scripts/unattended.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/unattended.sh build/app/meridian run-results
