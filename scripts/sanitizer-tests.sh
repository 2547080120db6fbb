#!/usr/bin/env bash
# The unit tests of the core under UndefinedBehaviorSanitizer (the preset "ubsan": build-ubsan/,
# -fsanitize=undefined -fno-sanitize-recover=all, no window programs): every finding ends its
# test program with a report and a failure. Built at -O1: the sanitizer's checks are compiled in
# at every level, and on 2 CPUs -O1 builds in 4.0 minutes where -O3 took 7.0, with the same tests
# passing in the same time.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset ubsan >/dev/null
cmake --build build-ubsan -j"$(nproc)"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Left out: the end-to-end runs and the embedded example (the main build runs them), and
# CatalogueSuite, which runs all 75 entries through the whole suite in each build: its C++ is the
# suite's, which SuiteTest runs here against the reference and the faulty fixtures, and its time
# (about 70 % of the unit tests') is spent in the assembler routines the sanitizer cannot see.
# Twice as many tests at once as CPUs against one slot per CPU, as scripts/test.sh explains.
bash scripts/ctest-resources.sh build-ubsan/cpus.json
ctest --test-dir build-ubsan -LE 'e2e|examples' -E 'CatalogueSuite' -j"$(($(nproc) * 2))" \
  --resource-spec-file "$PWD/build-ubsan/cpus.json" --output-on-failure
