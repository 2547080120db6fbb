# What the shell tests share. Each test sources it before its first check:
#   . "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"     (from tests/<subsystem>/)
#
# fail MESSAGE    a check failed: says so on standard error and counts it; the test goes on, so
#                 that one run shows every failed check
# die MESSAGE     a check failed after which nothing else can be checked: ends the test at once
# finish [TEXT]   ends the test: status 1 when a check failed, else 0 (and TEXT on standard
#                 output, saying what passed)

failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

die() {
  echo "FAIL: $*" >&2
  exit 1
}

finish() {
  if [ "$failures" -ne 0 ]; then
    exit 1
  fi
  if [ $# -gt 0 ]; then
    echo "$*"
  fi
  exit 0
}
