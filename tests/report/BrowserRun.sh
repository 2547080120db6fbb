#!/usr/bin/env bash
# The HTML report and the SVG chart as a browser shows them (headless Chromium): the tables'
# rows with their intervals and rank ranges are on the page, and so is the chart, as an SVG
# element whose texts are the input's texts; nothing of the input ran (every text field of the
# inputs carries a script or an element with a handler), and the SVG comes out at its stated
# size.
#   BrowserRun.sh <meridian_report> <data folder>
set -uo pipefail
report=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../support/lib.sh"
browser=$(command -v chromium || true)
[ -n "$browser" ] || { echo "FAIL: chromium is not installed (scripts/setup.sh installs it)"; exit 1; }
cd "$work" || exit 1

# Headless, offline, with a profile of its own; as root Chromium refuses to start sandboxed.
chrome() {
  local sandbox=()
  [ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
  timeout 120 "$browser" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile.$RANDOM" "${sandbox[@]}" "$@" 2> /dev/null
}

# Every text of the inputs marks the document if it ever runs.
mark() { printf '<script>document.documentElement.setAttribute("data-ran-%s","1")</script><img src=x onerror=document.documentElement.setAttribute("data-img-%s","1")>' "$1" "$1"; }
/usr/bin/python3 - "$data/rank/rank_alpha.json" "$data/rank/rank_beta.json" "$(mark cpu)" "$(mark os)" \
  "$(mark host)" "$(mark date)" "$(mark name)" "$(mark message)" "$(mark verdict)" "$(mark tag)" <<'PY'
import json, sys
paths, (cpu, os_, host, date, name, message, verdict, tag) = sys.argv[1:3], sys.argv[3:]
for i, path in enumerate(paths):
    doc = json.load(open(path))
    c = doc["context"]
    c.update(cpu_text=cpu, os_text=os_, host_name=host + str(i), date=date,
             cpu_tag=c["cpu_tag"] + tag)
    for row in doc["benchmarks"]:
        if row["name"].startswith("StrCopy_RVM_IA32_1_a/"):
            row["name"] = row["name"].replace("StrCopy_RVM_IA32_1_a", "Own&\"'" + name)
        if "verdict" in row:
            row["verdict"] = row["verdict"] + verdict
        if "error_message" in row:
            row["error_message"] = message
    json.dump(doc, open("rank%d.json" % i, "w"))
PY
"$report" rank0.json rank1.json --format html --out report.html --chart chart.svg 2> err.txt ||
  fail "report of the rankings: $(cat err.txt)"

# 1. The HTML page after its scripts would have run.
chrome --dump-dom "file://$work/report.html" > dom.html
[ -s dom.html ] || fail "Chromium showed no page"
grep -Eq 'data-(ran|img)-[a-z]+="1"' dom.html && fail "text of the input ran in the HTML page: $(grep -Eo 'data-(ran|img)-[a-z]+="1"' dom.html | sort -u | tr '\n' ' ')"
# Each ranked entry's row with ratio, interval and rank range of the first machine (from the
# fixture: TQZ_IA32_8_a 0.620 in 0.600-0.640, ranks 1-2; Wep_Pas_1_d 0.710, 0.700-0.720, 3).
/usr/bin/python3 - dom.html <<'PY' || fail "the rendered tables lack rows or intervals"
import html.parser, sys
class Rows(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.rows = []; self.cell = None
    def handle_starttag(self, tag, attrs):
        if tag == "tr": self.rows.append([])
        if tag in ("td", "th") and self.rows: self.cell = ""
    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell.strip()); self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = Rows(); p.feed(open(sys.argv[1], encoding="utf-8").read())
rows = {}
for r in p.rows:  # the benchmark table comes first
    if r: rows.setdefault(r[0], r)
def has(entry, *cells):
    row = rows.get(entry)
    assert row, ("no row", entry)
    for c in cells:
        assert c in row, (entry, c, row)
has("StrCopy_TQZ_IA32_8_a", "186", "1\u20132", "0.620 (0.600\u20130.640)")
has("StrCopy_Wep_Pas_1_d", "213", "3", "0.710 (0.700\u20130.720)", "425", "2\u20133")
has("StrCopy_KY_IA32_5_c", "0.900 (0.880\u20130.920)")
assert any(r[0].startswith("Own") and "1.400 (1.300\u20131.500)" in r for r in p.rows), "own entry"
nux = rows["StrCopy_Nux_IA32_1_b"]
assert any(c.startswith("Failed: Validate16") for c in nux), nux
best = rows["Best entry"]
assert any("StrCopy_KY_IA32_5_c, StrCopy_TQZ_IA32_8_a" == c for c in best), best
PY

# 2. The chart inside the page: one SVG element in the figure below the benchmark table, with no
# script, foreign element or handler in it; the own routine's name (with &, quotes and markup) and
# the failed entry's reason stand in it as texts, character for character.
/usr/bin/python3 - dom.html "Own&\"'$(mark name)" <<'PY' || fail "the page's chart is missing or not what it should be"
import html.parser, sys
class Chart(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.figure = 0; self.svg = 0; self.svgs = 0; self.bad = []
        self.texts = []; self.text = None
    def handle_starttag(self, tag, attrs):
        if tag == "figure" and ("class", "chart") in attrs: self.figure += 1
        if tag == "svg":
            assert self.figure, "an SVG element outside the chart's figure"
            self.svg += 1; self.svgs += 1
        if self.svg:
            if tag in ("script", "foreignobject", "iframe", "img", "a"): self.bad.append(tag)
            self.bad += [name for name, _ in attrs if name.startswith("on")]
            if tag == "text": self.text = ""
    def handle_endtag(self, tag):
        if tag == "svg": self.svg -= 1
        if tag == "figure" and self.figure: self.figure -= 1
        if tag == "text" and self.text is not None: self.texts.append(self.text); self.text = None
    def handle_data(self, data):
        if self.text is not None: self.text += data
p = Chart(); p.feed(open(sys.argv[1], encoding="utf-8").read())
assert p.svgs == 1, ("SVG elements in the page", p.svgs)
assert not p.bad, ("in the chart", p.bad)
assert sys.argv[2] in p.texts, ("no text of the own routine's name", sys.argv[2], p.texts)
assert any(t.startswith("Failed: Validate16: ") for t in p.texts), ("no failure reason", p.texts)
assert "0.620 (0.600\u20130.640)" in p.texts, ("no ratio with its interval", p.texts)
PY

# 3. The SVG opened by itself: nothing ran, and it is drawn at its stated size (96 dpi).
chrome --dump-dom "file://$work/chart.svg" > dom.svg
[ -s dom.svg ] || fail "Chromium showed no SVG"
grep -Eq 'data-(ran|img)-[a-z]+="1"' dom.svg && fail "text of the input ran in the SVG"
width_mm=$(grep -o '<svg width="[0-9.]*mm"' chart.svg | grep -o '[0-9.]*')
viewbox_w=$(grep -o 'viewBox="0 0 [0-9]*' chart.svg | grep -o '[0-9]*$')
cat > size.html <<HTML
<!DOCTYPE html><html><body><img id="c" src="chart.svg" onload="document.title=this.naturalWidth+'x'+this.naturalHeight"></body></html>
HTML
chrome --dump-dom --virtual-time-budget=5000 "file://$work/size.html" > size.dom
size=$(grep -o '<title>[0-9]*x[0-9]*</title>' size.dom | grep -o '[0-9]*x[0-9]*')
[ "${size%x*}" = "$viewbox_w" ] ||
  fail "the SVG is ${size%x*} CSS pixels wide in the browser, its view box $viewbox_w (width ${width_mm} mm)"

finish "browser: all checks passed"
