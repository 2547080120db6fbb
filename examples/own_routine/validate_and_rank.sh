#!/bin/bash
# Validates the own routine in libmystrcopy.so and ranks it among the entries by Bench (the sum
# of the three scores; lower is better).
#
#   validate_and_rank.sh [meridian_cli [libmystrcopy.so [benchmark options...]]]
#
# Without benchmark options every entry is measured (about five minutes); a --filter narrows
# the ranking, for example --filter '^(StrCopy_RTL_IA32|StrCopy_TQZ_IA32_8_.|MyStrCopy)$'.
set -euo pipefail
cli=${1:-meridian_cli}
so=${2:-./libmystrcopy.so}
shift $(($# < 2 ? $# : 2))

"$cli" validate --candidate "$so:MyStrCopy" --filter '^MyStrCopy$'
# benchmark validates the own routine first and exits 1 when it fails; only a run whose
# entries all passed is sorted (a pipe would lose that exit code).
lines=$("$cli" benchmark --candidate "$so:MyStrCopy" "$@")
sort -t $'\t' -k6,6n <<<"$lines"
