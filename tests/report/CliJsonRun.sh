#!/usr/bin/env bash
# meridian_report reads what meridian_cli writes: a validation and a (shortened) benchmark run as
# JSON give the report's verdict and benchmark tables for this machine, named by its CPU tag.
#   CliJsonRun.sh <meridian_cli> <meridian_report>
set -uo pipefail
cli=$1 report=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
filter='^StrCopy_(RTL_IA32|TQZ_IA32_8_.)$'
"$cli" validate --filter "$filter" --format json --out v.json || { echo "FAIL: validate"; exit 1; }
"$cli" benchmark --filter "$filter" --runs 20000 --format json --out b.json ||
  { echo "FAIL: benchmark"; exit 1; }
tag=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open("b.json"))["context"]["cpu_tag"])')
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$report" v.json b.json > report.md 2> err.txt
rc=$?
cat report.md
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; cat err.txt; exit 1; }
[ ! -s err.txt ] || { echo "FAIL: warnings for the program's own JSON:"; cat err.txt; exit 1; }
grep -q "$tag" report.md || { echo "FAIL: no column group for $tag"; exit 1; }
for n in a b c d; do
  grep -q "StrCopy_TQZ_IA32_8_$n.*Passed" report.md || { echo "FAIL: verdict of _$n"; exit 1; }
done
# The benchmark table: the reference routine's Bench relative to itself is 1.
grep -Eq "StrCopy_RTL_IA32 .*\| 1\.000( |$)" report.md || { echo "FAIL: no ratio 1.000 for the reference"; exit 1; }
echo "report of the command-line program's JSON: OK"
