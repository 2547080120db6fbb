#!/usr/bin/env bash
# An own routine's object that the loader refuses (it needs a library that no system has), on
# every subcommand that takes --candidate:
#   AbsentLibraryRun.sh MERIDIAN_CLI OBJECT
# Each one stops with the usage error for an object that cannot be loaded: exit code 2, the file
# and the loader's reason on standard error, nothing on standard output, no entry run and none
# called Failed.
set -u
cli=$1
object=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
reason="--candidate $object: libmeridian_absent_dependency.so.1: cannot open shared object file: No such file or directory"

for command in list validate contract benchmark compare rank; do
  extra=()
  case $command in
    compare | rank) extra=(--budget 0.05 --workers 1) ;;
  esac
  "$cli" "$command" --candidate "$object:NeedsCopy" --filter '^NeedsCopy$' "${extra[@]}" \
    > stdout.txt 2> stderr.txt
  rc=$?
  echo "$command: exit code $rc"
  [ "$rc" -eq 2 ] || fail "$command: exit code $rc, not 2: $(cat stderr.txt)"
  grep -qxF "meridian_cli: $reason" stderr.txt ||
    fail "$command: the file and the loader's reason are not named: $(cat stderr.txt)"
  [ ! -s stdout.txt ] || fail "$command: output on standard output: $(cat stdout.txt)"
  ! grep -qi "failed" stdout.txt stderr.txt || fail "$command: an entry called Failed"
done
finish "an object that the loader refuses is a load error on every subcommand"
