#!/usr/bin/env bash
# The unit tests of the core under UndefinedBehaviorSanitizer (the preset "ubsan": build-ubsan/,
# -fsanitize=undefined -fno-sanitize-recover=all, no window programs): every finding ends its
# test program with a report and a failure. The end-to-end runs are left to the main build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset ubsan >/dev/null
cmake --build build-ubsan -j"$(nproc)"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-ubsan -LE e2e -j"$(nproc)" --output-on-failure
