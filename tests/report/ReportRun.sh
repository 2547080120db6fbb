#!/usr/bin/env bash
# meridian_report as a process: two machines' benchmark files and a validation file give the
# Markdown tables with both machines' columns, ranks and ratios and a chart without a display;
# a damaged file is named in a warning and the report still appears; wrong usage exits 2.
#   ReportRun.sh <meridian_report> <data folder>
set -uo pipefail
report=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"

a=$data/StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F25_M17.txt       # recorded by meridian -B
b=$data/StrCopy_3.8.0_Benchmark_Blended_SSE2_Intel_F6_M15.txt      # edited by hand, LF ends
v=$data/StrCopy_3.8.0_Validation_Blended_SSE2_AMD_F25_M17.txt      # recorded by meridian -V
vb=$data/StrCopy_3.8.0_Validation_Blended_SSE2_Intel_F6_M15.txt    # edited by hand, one Failed
damaged=$data/damaged/StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F16_M2.txt
notes=$data/damaged/notes.txt

# No display of any kind: the chart must render offscreen by itself.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$report" "$@"; }

# Bench of every entry in the last block of a file (the best of repeated lines), "name bench".
last_block_bench() {
  tr -d '\r' < "$1" | awk -F'\t' '
    /^\[.*\] Running "/ { delete best; next }
    NF == 6 && $3 != "Failed" { if (!($1 in best) || $6 + 0 < best[$1]) best[$1] = $6 + 0 }
    END { for (n in best) print n, best[n] }'
}
# The entries a validation file's last block holds as Failed, one a line.
failed_entries() {
  tr -d '\r' < "$1" | awk -F'\t' '
    /^\[.*\] Running "/ { delete failed; next }
    NF == 3 && $3 == "Failed" { failed[$1] = 1 }
    END { for (n in failed) print n }'
}
# Rank (1 = smallest among the entries that did not fail validation File2) and ratio to
# StrCopy_RTL_IA32 of Entry in File, as the tables write them.
expected_cells() {
  { failed_entries "$3" | sed 's/^/failed /'; last_block_bench "$1"; } | awk -v entry="$2" '
    $1 == "failed" { failed[$2] = 1; next }
    { bench[$1] = $2 }
    END { rank = 1; for (n in bench) if (!(n in failed) && bench[n] < bench[entry]) rank++
          printf "%d | %d | %.3f\n", bench[entry], rank, bench[entry] / bench["StrCopy_RTL_IA32"] }'
}

# 1. Two machines and the validation files: Markdown on standard output, a PNG chart.
if ! run "$a" "$b" "$v" "$vb" --chart "$work/chart.png" > "$work/report.md" 2> "$work/err.txt"; then
  fail "report of good files did not exit 0"; cat "$work/err.txt" >&2
fi
[ -s "$work/err.txt" ] && fail "warnings for good files: $(cat "$work/err.txt")"
grep -q '^## Benchmark' "$work/report.md" || fail "no benchmark table"
grep -q '^## Validation' "$work/report.md" || fail "no validation table"
for tag in Blended_SSE2_AMD_F25_M17 Blended_SSE2_Intel_F6_M15; do
  grep -q "| $tag Bench | $tag Rank | $tag vs StrCopy_RTL_IA32 |" "$work/report.md" ||
    fail "no column group for $tag"
done
grep -q '^- Blended_SSE2_Intel_F6_M15: Intel(R) Core(TM)2 Duo CPU' "$work/report.md" ||
  fail "the machine list lacks the CPU text of the edited file"
for entry in StrCopy_RTL_IA32 StrCopy_KY_IA32_5_c StrCopy_TQZ_IA32_8_a StrCopy_Wep_Pas_1_d; do
  row="| $entry | $(expected_cells "$a" "$entry" "$v") | $(expected_cells "$b" "$entry" "$vb") |"
  grep -qF -- "$row" "$work/report.md" || fail "row of $entry is not: $row"
done
grep -qF '| **Best entry** |' "$work/report.md" || fail "no best-entry row"
grep -qF '| StrCopy_Nux_IA32_1_b | Passed | **Failed** |' "$work/report.md" ||
  fail "the failed verdict is not marked"
# The entry that failed validation on the Intel machine is marked there in the benchmark table
# and is not that machine's best entry, though its Bench alone would not decide that.
grep -qF "| StrCopy_Nux_IA32_1_b | $(expected_cells "$a" StrCopy_Nux_IA32_1_b "$v") | **$(last_block_bench "$b" | awk '$1 == "StrCopy_Nux_IA32_1_b" { print $2 }')** | **Failed validation** |" "$work/report.md" ||
  fail "the entry that failed validation is not marked in the benchmark table"
grep '^| \*\*Best entry\*\*' "$work/report.md" | grep -q Nux_IA32_1_b &&
  fail "an entry that failed validation is named best"
[ "$(head -c 8 "$work/chart.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "chart.png is not a PNG file"
[ "$(stat -c %s "$work/chart.png")" -gt 20000 ] || fail "chart.png is nearly empty"

# 2. One machine: the window's chart, as SVG.
run "$a" --chart "$work/one.svg" --format csv --out "$work/one.csv" 2> "$work/err.txt" ||
  fail "one machine's report did not exit 0"
grep -q '<svg' "$work/one.svg" || fail "one.svg is no SVG"
grep -q 'Sub3' "$work/one.svg" || fail "one.svg has no legend of the scores"
head -1 "$work/one.csv" | grep -q '^Table,Entry,' || fail "CSV without header"
[ "$(grep -c '^benchmark,StrCopy_' "$work/one.csv")" = 75 ] || fail "CSV has not 75 entry rows"

# 3. A damaged third file and a file that is not a result file: named, left out, report made.
# The file that is no result file gives no result: exit code 1, the others' report written.
run "$a" "$b" "$damaged" "$notes" > "$work/damaged.md" 2> "$work/err.txt"; rc=$?
[ $rc = 1 ] || fail "an input without results beside good ones exited $rc, not 1"
grep -q "warning: $damaged:5: Sub2 is not a number: \"1x1\"" "$work/err.txt" ||
  fail "no warning naming the damaged line: $(cat "$work/err.txt")"
grep -q "warning: $damaged:[0-9]*: truncated block" "$work/err.txt" ||
  fail "no warning naming the truncated block"
grep -q "warning: $notes: not a Meridian result file" "$work/err.txt" ||
  fail "no warning naming the file that is not a result file"
grep -q '| Blended_SSE2_AMD_F16_M2 Bench |' "$work/damaged.md" ||
  fail "the damaged file's complete block is missing"
grep -q '| Blended_SSE2_Intel_F6_M15 Bench |' "$work/damaged.md" ||
  fail "the good files' columns are missing next to the damaged file"
grep -q "^- .*$damaged:5: Sub2 is not a number" "$work/damaged.md" ||
  fail "the report does not list what was left out"

# Lines end in CR LF or LF alone, as the core reads result files, and their numbers count from
# the file's first byte, blank lines before the first block included: two blank lines more, the
# same tables and the same warning two lines further on.
shifted=$work/StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F16_M2.txt
{ printf '\r\n\n'; tr -d '\r' < "$damaged"; } > "$shifted"
run "$damaged" > "$work/unshifted.md" 2> /dev/null
run "$shifted" > "$work/shifted.md" 2> "$work/err.txt"
grep -q "warning: $shifted:7: Sub2 is not a number: \"1x1\"" "$work/err.txt" ||
  fail "blank lines before the first block are not counted: $(cat "$work/err.txt")"
[ -n "$(grep '^|' "$work/shifted.md")" ] || fail "the shifted file gave no table"
diff <(grep '^|' "$work/unshifted.md") <(grep '^|' "$work/shifted.md") >&2 ||
  fail "LF ends and leading blank lines changed the tables"

# 4. Every block on request: both blocks of the recorded file become column groups.
run "$a" --all-blocks --detail > "$work/all.md" 2> /dev/null || fail "--all-blocks failed"
grep -q '| Blended_SSE2_AMD_F25_M17#2 Sub1 |' "$work/all.md" || fail "--all-blocks gave one block"

# 5. Usage and output errors.
run "$a" --format xml > /dev/null 2> "$work/err.txt"; rc=$?
[ $rc = 2 ] || fail "--format xml exited $rc, not 2"
grep -q -- '--format' "$work/err.txt" || fail "the usage error does not name --format"
run > /dev/null 2> "$work/err.txt"; rc=$?
[ $rc = 2 ] || fail "no input exited $rc, not 2"
run "$a" --chart "$work/chart.jpg" > /dev/null 2>&1; rc=$?
[ $rc = 2 ] || fail "--chart .jpg exited $rc, not 2"
run "$a" --out "$work/missing/dir/out.md" 2> "$work/err.txt"; rc=$?
[ $rc = 3 ] || fail "an unwritable --out exited $rc, not 3"
grep -q "$work/missing/dir/out.md" "$work/err.txt" || fail "the output error does not name it"
run "$notes" > /dev/null 2>&1; rc=$?
[ $rc = 1 ] || fail "input without results exited $rc, not 1"
run --help > "$work/help.txt" || fail "--help did not exit 0"
for option in --format --out --detail --chart --all-blocks; do
  grep -q -- "$option" "$work/help.txt" || fail "--help does not list $option"
done
# A pipe whose reader has gone is an output failure, not a crash by SIGPIPE.
python3 -c 'import os, subprocess, sys
r, w = os.pipe(); os.close(r)
sys.exit(subprocess.call(sys.argv[1:], stdout=w, stderr=subprocess.DEVNULL))' \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$report" "$a"; rc=$?
[ $rc = 3 ] || fail "a closed pipe exited $rc, not 3"

# 6. --out replaces the file in one step and leaves no temporary file.
echo old > "$work/out.md"
run "$a" --out "$work/out.md" 2> /dev/null || fail "--out failed"
grep -q '^# Meridian report' "$work/out.md" || fail "--out did not write the report"
[ "$(ls -A "$work" | grep -c '^\.out\.md\.')" = 0 ] || fail "a temporary file was left"

finish "report process run: all checks passed"
