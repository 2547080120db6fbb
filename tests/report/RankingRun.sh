#!/usr/bin/env bash
# meridian_report of rankings and comparisons: two machines' `rank` JSON show every entry's
# interval and rank range in all four formats and whiskers in the SVG and PNG chart, its bars
# fastest first or in the catalogue's order; a benchmark
# file with a validation file whose fastest entry failed never names that entry best; the
# JSON of a real `meridian_cli compare` gives at most one warning line.
#   RankingRun.sh <meridian_report> <meridian_cli> <data folder>
set -uo pipefail
report=$1 cli=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$report" "$@"; }
cd "$work" || exit 1
alpha=$data/rank/rank_alpha.json beta=$data/rank/rank_beta.json

# 1. Every format of the two rankings, checked against the fixtures' own Bench rows.
for format in markdown csv json html; do
  run "$alpha" "$beta" --format $format --out "report.$format" 2> err.txt ||
    fail "$format report of the rankings: $(cat err.txt)"
  [ -s err.txt ] && fail "warnings for the rankings ($format): $(cat err.txt)"
done
/usr/bin/python3 - "$alpha" "$beta" <<'PY' || fail "a format lacks an entry's interval or rank range"
import csv, html, json, sys
machines = [json.load(open(p)) for p in sys.argv[1:]]
dash = "\u2013"
def fmt(x): return "%.3f" % x
md = open("report.markdown", encoding="utf-8").read()
page = html.unescape(open("report.html", encoding="utf-8").read())
rows = list(csv.reader(open("report.csv", encoding="utf-8", newline="")))
header = rows[0]
doc = json.load(open("report.json"))
jrows = {r["entry"]: r["machines"] for r in doc["benchmark"]["rows"]}
for m, machine in enumerate(machines):
    label = machine["context"]["cpu_tag"]
    for row in machine["benchmarks"]:
        if not row["name"].endswith("/Bench_median"):
            continue
        entry = row["name"][: -len("/Bench_median")]
        ratio = "%s (%s%s%s)" % (fmt(row["ratio"]), fmt(row["ratio_low"]), dash, fmt(row["ratio_high"]))
        ranks = str(row["rank_low"]) if row["rank_low"] == row["rank_high"] else \
            "%d%s%d" % (row["rank_low"], dash, row["rank_high"])
        cells = "| %s | %s |" % (ranks, ratio)
        line = next(l for l in md.splitlines() if l.startswith("| %s |" % entry))
        assert cells in line, (entry, label, cells, line)
        assert "<td>%s</td><td>%s</td>" % (ranks, ratio) in page, (entry, label, "html")
        c = next(r for r in rows if r[:2] == ["benchmark", entry])
        def field(name):
            return c[header.index(next(h for h in header if h.startswith(label + " (") and h.endswith(") " + name)))]
        assert float(field("relative_low")) == row["ratio_low"], (entry, "csv relative_low")
        assert float(field("relative_high")) == row["ratio_high"], (entry, "csv relative_high")
        assert int(field("rank_low")) == row["rank_low"] and int(field("rank_high")) == row["rank_high"]
        assert field("verdict") == row["verdict"]
        j = jrows[entry][m]
        for a, b in (("relative", "ratio"), ("relative_low", "ratio_low"), ("relative_high", "ratio_high"),
                     ("rank", "rank"), ("rank_low", "rank_low"), ("rank_high", "rank_high"), ("verdict", "verdict")):
            assert j[a] == row[b], (entry, a, j[a], row[b])
PY

# 2. Whiskers: at least four strokes of the whisker pen per interval in the SVG (a cap, the line,
# a cap; a zero-width interval draws no line); none in a chart of single runs. The PNG renders.
run "$alpha" "$beta" --chart chart.svg --out - > /dev/null || fail "SVG chart of the rankings"
run "$alpha" "$beta" --chart chart.png --out - > /dev/null || fail "PNG chart of the rankings"
[ "$(head -c 8 chart.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG"
run "$data/StrCopy_3.8.0_Benchmark_Blended_SSE2_AMD_F25_M17.txt" \
  "$data/StrCopy_3.8.0_Benchmark_Blended_SSE2_Intel_F6_M15.txt" --chart single.svg > /dev/null ||
  fail "SVG chart of single runs"
whiskers() {
  /usr/bin/python3 -c 'import sys, xml.dom.minidom
d = xml.dom.minidom.parse(sys.argv[1])
print(sum(1 for p in d.getElementsByTagName("polyline") if p.parentNode.getAttribute("stroke") == "#202020"))' "$1"
}
intervals=$(/usr/bin/python3 -c 'import json, sys
print(sum(1 for p in sys.argv[1:] for r in json.load(open(p))["benchmarks"] if r["name"].endswith("/Bench_median")))' "$alpha" "$beta")
[ "$(whiskers chart.svg)" -ge $((4 * intervals)) ] ||
  fail "the SVG has $(whiskers chart.svg) whisker strokes for $intervals intervals"
[ "$(whiskers single.svg)" = 0 ] || fail "a chart of single runs has whiskers"

# 3. The chart's order, read from its entry names (the SVG holds them from the bottom bar up).
# From the first machine's ratios: TQZ 0.620, KY 0.645, Wep 0.710, RTL 1.000, RVM 1.400, and Nux
# failed, last; --order catalogue keeps the catalogue's order. Both machines together: the
# geometric means TQZ 0.755, KY 0.762, Wep 0.819, RTL 1.000, RVM 1.183.
names() {
  /usr/bin/python3 -c 'import sys, xml.dom.minidom
d = xml.dom.minidom.parse(sys.argv[1])
texts = [n.firstChild.data for n in d.getElementsByTagName("text") if n.firstChild]
print(" ".join(reversed([t for t in texts if t.split("_")[0] in ("RTL", "RVM", "Nux", "Wep", "KY", "TQZ")])))' "$1"
}
run "$alpha" --chart ratio.svg --out - > /dev/null || fail "SVG chart of one ranking"
run "$alpha" --chart catalogue.svg --order catalogue --out - > /dev/null ||
  fail "SVG chart of one ranking in the catalogue's order"
run "$alpha" "$beta" --chart both.svg --order ratio --out - > /dev/null || fail "SVG of two rankings"
while IFS='|' read -r file order; do
  [ "$(names "$file")" = "$order" ] || fail "$file shows its entries as $(names "$file"), not $order"
done <<'TABLE'
ratio.svg|TQZ_IA32_8_a KY_IA32_5_c Wep_Pas_1_d RTL_IA32 RVM_IA32_1_a Nux_IA32_1_b (Failed)
catalogue.svg|RTL_IA32 RVM_IA32_1_a Nux_IA32_1_b (Failed) Wep_Pas_1_d KY_IA32_5_c TQZ_IA32_8_a
both.svg|TQZ_IA32_8_a KY_IA32_5_c Wep_Pas_1_d RTL_IA32 RVM_IA32_1_a Nux_IA32_1_b (Failed)
TABLE
run "$alpha" --chart bad.svg --order speed --out - > /dev/null 2>&1; rc=$?
[ $rc = 2 ] || fail "--order speed exited $rc, not 2"

# 4. The fastest entry of a benchmark file failed validation in the validation file beside it:
# it is marked and the best entry is the next fastest.
b=$data/StrCopy_3.8.0_Benchmark_Blended_SSE2_Intel_F6_M15.txt
v=StrCopy_3.8.0_Validation_Blended_SSE2_Intel_F6_M15.txt
fastest=$(tr -d '\r' < "$b" | awk -F'\t' 'NF == 6 && $3 != "Failed" { print $6, $1 }' | sort -n | head -1 | cut -d' ' -f2)
second=$(tr -d '\r' < "$b" | awk -F'\t' 'NF == 6 && $3 != "Failed" { print $6, $1 }' | sort -n | sed -n 2p | cut -d' ' -f2)
sed "s/^$fastest\tA\?[0-9A-F]\tPassed/$fastest\t0\tFailed/" "$data/$v" | tr -d '\r' |
  awk -F'\t' -v f="$fastest" 'BEGIN { OFS = "\t" } $1 == f { $3 = "Failed" } { printf "%s\r\n", $0 }' > "$v"
grep -q "^$fastest	.	Failed" "$v" || fail "the fixture does not fail $fastest"
run "$b" "$v" > failed.md 2> err.txt || fail "benchmark plus validation file: $(cat err.txt)"
best=$(grep '^| \*\*Best entry\*\*' failed.md)
case "$best" in *"$fastest"*) fail "the failed entry $fastest is named best: $best" ;; esac
case "$best" in *"| $second | 1 |"*) ;; *) fail "the best entry is not $second: $best" ;; esac
grep -q "^| $fastest | \*\*[0-9]*\*\* | \*\*Failed validation\*\* |" failed.md ||
  fail "$fastest is not marked in the benchmark table"

# 5. A real comparison's JSON (as compare writes it today): at most one warning line.
"$cli" compare --filter '^StrCopy_(RTL_IA32|TQZ_IA32_8_a)$' --budget 0.02 --format json \
  --out compare.json > /dev/null 2>&1 || fail "meridian_cli compare"
run compare.json "$b" > compare.md 2> err.txt
[ "$(grep -c . err.txt)" -le 1 ] || fail "compare JSON gave more than one warning line: $(cat err.txt)"

finish "report of rankings: all checks passed"
