#!/usr/bin/env bash
# meridian_report reads what meridian_cli writes: a validation and a (shortened) benchmark run as
# JSON give the report's verdict and benchmark tables for this machine, named by its CPU tag.
# An own routine that reads past the terminator is never the best entry of a benchmark's JSON:
# Failed with its reason when benchmark validated it, marked not validated when it did not.
#   CliJsonRun.sh <meridian_cli> <meridian_report> <faulty own routine object>
set -uo pipefail
cli=$1 report=$2 faulty=$3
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

own='^(StrCopy_RTL_IA32|Word4Copy)$'
"$cli" benchmark --candidate "$faulty:Word4Copy" --filter "$own" --runs 5000 --format json --out w.json
[ $? -eq 1 ] || { echo "FAIL: benchmark of Word4Copy did not exit 1"; exit 1; }
"$cli" benchmark --candidate "$faulty:Word4Copy" --filter "$own" --runs 5000 --no-validate \
  --format json --out n.json || { echo "FAIL: benchmark --no-validate"; exit 1; }
for doc in w n; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$report" $doc.json > $doc.md 2> err.txt ||
    { echo "FAIL: report of $doc.json"; cat err.txt; exit 1; }
  cat $doc.md
  # The one catalogue entry is best, and nothing validated it.
  grep -q '^| \*\*Best entry\*\* | StrCopy_RTL_IA32 (not validated) |' $doc.md ||
    { echo "FAIL: $doc.json: the best entry is not the reference routine, marked not validated"; exit 1; }
done
grep -q '^| Word4Copy | \*\*Failed: Validate16: length 0, terminator 2 bytes before a no-access page' w.md ||
  { echo "FAIL: Word4Copy is not Failed with the reason of its validation"; exit 1; }
grep -Eq '^\| Word4Copy \| [0-9]+ \| [0-9]+ \(not validated\) \|' n.md ||
  { echo "FAIL: Word4Copy measured without validation is not marked not validated"; exit 1; }
echo "report of the command-line program's JSON: OK"
