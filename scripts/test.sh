#!/usr/bin/env bash
# Set-up, build and the whole test suite (unit tests and the end-to-end runs).
# ctest runs twice as many tests at once as there are CPUs, against a resource file with one
# "cpus" slot per CPU: a test that works takes a slot (RESOURCE_GROUPS cpus:1, the default of
# tests/CMakeLists.txt), so no more of them run than there are CPUs, while a test that only waits
# takes none and fills a slot that would otherwise stand idle. Extra arguments go to ctest
# (for example -L quick).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/ctest-resources.sh build/cpus.json
ctest --test-dir build -j"$(($(nproc) * 2))" --resource-spec-file "$PWD/build/cpus.json" \
  --output-on-failure "$@"
