#!/usr/bin/env bash
# meridian_report against outputs that must not be harmed and inputs that try to harm:
# each row of the tables below gives the exit code and what must hold afterwards.
#   ReportSafetyRun.sh <meridian_report> <data folder>
set -uo pipefail
report=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$report" "$@"; }
good=$data/StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F25_M17.txt
cd "$work" || exit 1

# ---- Outputs: --out and --chart go through the core's file replacement.
cp "$good" input.txt
echo old > target.md
ln -s target.md link.md
echo old > private.md && chmod 0600 private.md
mkfifo fifo.md
mkdir folder.md folder.svg
cp "$good" chart-input.svg
ln -s input.txt input-link.md
ln -s /dev/null devlink.md

# exit code | options | check (a shell condition that must hold afterwards)
while IFS='|' read -r expected options check; do
  [ -z "$expected" ] && continue
  # shellcheck disable=SC2086
  run input.txt $options > stdout.txt 2> stderr.txt; rc=$?
  [ "$rc" = "$expected" ] || fail "report $options exited $rc, not $expected: $(cat stderr.txt)"
  eval "$check" || fail "report $options: not so: $check"
done <<'TABLE'
3|--out /dev/null|[ -c /dev/null ] && grep -q 'not a regular file' stderr.txt
3|--out devlink.md|[ -L devlink.md ] && [ -c /dev/null ]
3|--out fifo.md|[ -p fifo.md ]
3|--out folder.md|[ -d folder.md ]
3|--chart folder.svg --out - |true
0|--out link.md|[ -L link.md ] && [ "$(readlink link.md)" = target.md ] && grep -q '^# Meridian report' target.md
0|--out private.md|[ "$(stat -c %a private.md)" = 600 ] && grep -q '^# Meridian report' private.md
0|--out -|grep -q '^# Meridian report' stdout.txt
2|--out input.txt|cmp -s input.txt "$good" && [ ! -s stdout.txt ] && grep -q 'is the input' stderr.txt
2|--out input-link.md|cmp -s input.txt "$good"
2|chart-input.svg --chart chart-input.svg|cmp -s chart-input.svg "$good"
0|--version|grep -q '^meridian_report [0-9]' stdout.txt
TABLE
[ -z "$(ls -A | grep -E '\.XXXXXX|\.tmp$')" ] || fail "a temporary file was left: $(ls -A)"

# ---- Inputs: hostile texts, huge or deep files, sums beyond 32 bits.
# A benchmark file whose CPU text and names carry markup, formulas, table bars, a NUL, Latin-1
# and UTF-8 letters; a validation file of the same machine.
tag=Blended_SSE2_Intel_F6_M15
hostile=StrCopy_3.8.0_Benchmark_$tag.txt
{
  printf '[12/19/26 09:12:44] Running "meridian" benchmark version 3.8.0 with compiler settings: "R-".\r\n'
  printf 'OS: "<script>document.title=\x27ran-os\x27</script>". CPU :"<script>document.title=\x27ran-cpu\x27</script> Caf\xe9 M\xc3\xbcller | x / <img src=x onerror=alert(1)>".\r\n'
  printf 'StrCopy_RTL_IA32\t0\t100\t100\t100\t300\r\n'
  printf '=HYPERLINK("http://x")\t0\t50\t50\t50\t150\r\n'
  printf '<script>document.title=\x27ran-name\x27</script>|a\t0\t60\t60\t60\t180\r\n'
  printf 'Nul\x00Name\t4\t70\t70\t70\t210\r\n'
  printf 'Caf\xe9\t8\t80\t80\t80\t240\r\n'
  printf '\r\n'
} > "$hostile"
# JSON: the same kinds of text in every text field, and a sum beyond 32 bits.
cat > hostile.json <<'JSON'
{"context": {"cpu_tag": "Blended_SSE2_AMD_F25_M17", "host_name": "<script>document.title='ran-host'</script>",
  "cpu_text": "<script>document.title='ran-json'</script>", "os_text": "a\nb|c",
  "date": "<b>when</b>"},
 "benchmarks": [
  {"name": "StrCopy_RTL_IA32/Sub1", "score": 100}, {"name": "StrCopy_RTL_IA32/Sub2", "score": 100},
  {"name": "StrCopy_RTL_IA32/Sub3", "score": 100},
  {"name": "Wrap/Sub1", "score": 4294967295}, {"name": "Wrap/Sub2", "score": 1},
  {"name": "Wrap/Sub3", "score": 1},
  {"name": "Line\nFeed/Sub1", "score": 1}, {"name": "Line\nFeed/Sub2", "score": 1},
  {"name": "Line\nFeed/Sub3", "score": 1}]}
JSON
run "$hostile" hostile.json --format html --out hostile.html 2> err.txt; rc=$?
[ $rc = 0 ] || fail "hostile inputs exited $rc: $(cat err.txt)"
grep -qi '<script' hostile.html && fail "a <script> of the input reached the HTML page"
grep -qi '<img' hostile.html && fail "an <img> of the input reached the HTML page"
grep -q '<meta charset="utf-8">' hostile.html || fail "the HTML page is not declared UTF-8"
grep -q 'Café Müller' hostile.html || fail "Latin-1 and UTF-8 letters are not both shown as UTF-8"
grep -q $'\xef\xbf\xbd' hostile.html || fail "the NUL is not replaced by U+FFFD"
run "$hostile" hostile.json --format csv --out hostile.csv 2> /dev/null || fail "CSV of hostile inputs"
grep -q "^benchmark,\"'=HYPERLINK" hostile.csv || fail "a formula cell is not prefixed with '"
grep -Eq '^benchmark,[=+@-]' hostile.csv && fail "a CSV cell starts with a formula character"
run "$hostile" hostile.json --out hostile.md 2> /dev/null || fail "Markdown of hostile inputs"
# Every table row of the Markdown is one line: rows start and end with a bar.
grep -Eq '^Feed' hostile.md && fail "a line feed in a name broke a Markdown row"
grep -q 'script&gt;|a' hostile.md && fail "a bar in a name is not escaped in Markdown"
grep -qF '\|a' hostile.md || fail "the bar in a name is not escaped in Markdown"
# 4294967295 + 1 + 1 summed in 64 bits: Wrap is the slowest, not the fastest.
run hostile.json --format json --out sums.json 2> /dev/null
/usr/bin/python3 - sums.json <<'PY' || fail "a sum beyond 32 bits wrapped"
import json, sys
doc = json.load(open(sys.argv[1]))
rows = {r["entry"]: r["machines"][0] for r in doc["benchmark"]["rows"]}
assert rows["Wrap"]["bench"] == 4294967297, rows["Wrap"]
assert rows["Wrap"]["rank"] == 3, rows["Wrap"]
assert rows["Line\nFeed"]["rank"] == 1, rows["Line\nFeed"]
# Nothing is validated: the own routines are never best, the one catalogue entry is.
assert doc["benchmark"]["best"][0] == ["StrCopy_RTL_IA32"], doc["benchmark"]["best"]
PY
# The SVG of the one machine's chart: well-formed XML, no element or script from the input.
run "$hostile" --chart hostile.svg > /dev/null 2> err.txt || fail "SVG of hostile input: $(cat err.txt)"
/usr/bin/python3 - hostile.svg <<'PY' || fail "the SVG is not well-formed or carries input markup"
import sys, xml.dom.minidom
doc = xml.dom.minidom.parse(sys.argv[1])
for tag in ("script", "img", "foreignObject"):
    assert not doc.getElementsByTagName(tag), tag
assert "ran-cpu" in open(sys.argv[1], encoding="utf-8").read()  # shown as text, escaped
PY

# Deep, huge and unreadable inputs cost only themselves: the others' report is written, exit 1.
/usr/bin/python3 -c 'import sys; sys.stdout.write("{\"a\":" * 200000 + "1" + "}" * 200000)' > deep.json
head -c 5000000 /dev/zero | tr '\0' '\n' > empty-lines.txt
while IFS='|' read -r input warning; do
  [ -z "$input" ] && continue
  run "$good" "$input" --out out.md 2> err.txt; rc=$?
  [ $rc = 1 ] || fail "$input beside a good file exited $rc, not 1"
  grep -q "warning: $input: $warning" err.txt || fail "$input: no warning \"$warning\": $(cat err.txt)"
  [ "$(grep -c 'warning:' err.txt)" = 1 ] || fail "$input: more than one warning: $(cat err.txt)"
  grep -q '| Blended_SSE2_AMD_F25_M17 Bench |' out.md || fail "$input: the good file's report is missing"
done <<'TABLE'
deep.json|JSON nested deeper than 64 levels, file left out
empty-lines.txt|not a Meridian result file
missing.txt|cannot be read
TABLE
# A file too large for the memory left (here: a limit on the address space) costs only itself.
# The program needs about 90 MB of address space; a name of 40 MB then cannot be held.
/usr/bin/python3 -c 'import sys; sys.stdout.write("{\"benchmarks\": [{\"name\": \"" + "x" * 40000000 + "\"}]}")' > big.json
( ulimit -v 160000; run "$good" big.json --out big.md 2> err.txt ); rc=$?
[ $rc = 1 ] || fail "a file too large for the memory left exited $rc, not 1: $(cat err.txt)"
grep -q 'warning: big.json: too large for the memory left' err.txt ||
  fail "no warning for the file too large: $(cat err.txt)"
grep -q '| Blended_SSE2_AMD_F25_M17 Bench |' big.md || fail "the good file's report is missing"

finish "report safety: all checks passed"
