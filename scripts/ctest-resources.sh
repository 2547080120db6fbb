#!/usr/bin/env bash
# Writes ctest's resource file for this machine: one "cpus" slot for each CPU this process may
# run on (nproc follows taskset), so that tests marked RESOURCE_GROUPS cpus:1 never outnumber
# the CPUs.
#   ctest-resources.sh FILE
set -euo pipefail
file=$1
cpus=$(nproc)
{
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": ['
  for ((i = 0; i < cpus; i++)); do
    [ "$i" -eq 0 ] || printf ', '
    printf '{"id": "%d", "slots": 1}' "$i"
  done
  printf ']}]}\n'
} > "$file.tmp"
mv "$file.tmp" "$file"
