// The report as one self-contained HTML page, every text encoded for it.
#include "report/ReportFormatParts.h"

namespace report::format {

namespace {

// The header has two rows: Entry spans both, and a group's cell spans the shared columns, which
// the second row repeats per group; 2 groups of 4 columns give 8 headings there. Group titles have
// to match the labels in number. Class goes out as it stands, so callers pass plain literals.
void HtmlGrid(std::string& Out, const TGrid& Grid, const char* Class) {
    Out += std::string("<table class=\"") + Class + "\">\n<thead><tr><th rowspan=\"2\">Entry</th>";
    for (std::size_t m = 0; m < Grid.GroupLabels.size(); ++m)
        Out += "<th colspan=\"" + std::to_string(Grid.Columns.size()) + "\" title=\"" +
               MarkupText(Grid.GroupTitles[m]) + "\">" + MarkupText(Grid.GroupLabels[m]) +
               "<br><small>" + MarkupText(Grid.GroupTitles[m]) + "</small></th>";
    Out += "</tr>\n<tr>";
    for (std::size_t m = 0; m < Grid.GroupLabels.size(); ++m)
        for (const std::string& column : Grid.Columns)
            Out += "<th>" + MarkupText(column) + "</th>";
    Out += "</tr></thead>\n<tbody>\n";
    for (std::size_t r = 0; r < Grid.Rows.size(); ++r) {
        Out += r >= Grid.SummaryFrom ? "<tr class=\"summary\">" : "<tr>";
        for (std::size_t c = 0; c < Grid.Rows[r].size(); ++c) {
            const TCell& cell = Grid.Rows[r][c];
            // The entry's name is a th so that the style's tbody th rule sets it left and in
            // monospace, apart from the right-aligned td cells.
            const char* tag = c == 0 ? "th" : "td";
            Out += std::string("<") + tag + (cell.Failed ? " class=\"failed\">" : ">") +
                   MarkupText(cell.Text) + "</" + tag + ">";
        }
        Out += "</tr>\n";
    }
    Out += "</tbody></table>\n";
}

// With Table, entry m of Machines has to be column m of that table, as MachineNotes looks up its
// notes by index. Null leaves the notes out, as for the validation list, whose machines are not
// the benchmark table's columns.
void HtmlMachines(std::string& Out, const std::vector<TMachineColumn>& Machines,
                  const TBenchmarkTable* Table) {
    Out += "<ul class=\"machines\">\n";
    for (std::size_t m = 0; m < Machines.size(); ++m) {
        const TMachineColumn& machine = Machines[m];
        Out += "<li><b>" + MarkupText(machine.Label) +
               "</b>: " + MarkupText(MachineDescription(machine));
        if (!machine.Run.OS.empty())
            Out += "; " + MarkupText(machine.Run.OS);
        Out += " (" + MarkupText(machine.Run.FileName) + ")";
        if (Table)
            Out += "; " + MarkupText(MachineNotes(*Table, m));
        Out += "</li>\n";
    }
    Out += "</ul>\n";
}

} // namespace

// A section is written when its table has data, in a fixed order: benchmark, summary, validation,
// warnings. Without any, the page is a heading and nothing more. Texts from the results pass
// through MarkupText before they are added.
std::string HtmlPage(const TReport& Report) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>Meridian report</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1em}table{border-collapse:collapse;margin:1em 0}"
        "th,td{border:1px solid #bbb;padding:2px 6px}td{text-align:right}"
        "tbody th{text-align:left;font-weight:normal;font-family:monospace}"
        ".failed{background:#f8d0d0;color:#900;font-weight:bold}"
        ".summary th,.summary td{border-top:2px solid #444;font-weight:bold}"
        ".chart{margin:1em 0}.chart svg{max-width:100%;height:auto}\n"
        "</style></head><body>\n<h1>Meridian report</h1>\n";
    const TBenchmarkTable& bench = Report.Benchmark;
    if (!bench.Machines.empty()) {
        out += "<h2>Benchmark</h2>\n<p>" + MarkupText(BenchmarkIntroduction(bench)) + "</p>\n";
        HtmlMachines(out, bench.Machines, &bench);
        HtmlGrid(out, BenchmarkGrid(Report), "benchmark");
        // The SVG is added as it stands, since MarkupText would turn its tags into visible text;
        // ChartSvg therefore has to be prepared as its declaration says. Being inside this branch,
        // the chart needs a benchmark table with at least one machine.
        if (!Report.ChartSvg.empty())
            out += "<figure class=\"chart\">\n" + Report.ChartSvg + "\n</figure>\n";
    }
    // MakeReportTables fills the summary for more than one machine, so a new report on a single
    // one has no groups and skips this.
    if (!Report.Summary.Groups.empty()) {
        out += "<h2>Across machines</h2>\n<p>Geometric mean of each entry's Bench relative to " +
               MarkupText(ReferenceEntryName) +
               " over the machines that measured it, per code target and over all "
               "machines.</p>\n<ul class=\"recommended\">\n";
        for (std::size_t g = 0; g < Report.Summary.Groups.size(); ++g)
            out += "<li>Recommended for " + MarkupText(Report.Summary.Groups[g].Name) + ": " +
                   MarkupText(RecommendationText(Report.Summary, g)) + "</li>\n";
        out += "</ul>\n";
        HtmlGrid(out, SummaryGrid(Report), "summary");
    }
    if (!Report.Validation.Machines.empty()) {
        out += "<h2>Validation</h2>\n";
        HtmlMachines(out, Report.Validation.Machines, nullptr);
        HtmlGrid(out, ValidationGrid(Report), "validation");
    }
    if (!Report.Warnings.empty()) {
        out += "<h2>Left out</h2>\n<ul class=\"warnings\">\n";
        for (const TReadWarning& warning : Report.Warnings)
            out += "<li>" + MarkupText(WarningText(warning)) + "</li>\n";
        out += "</ul>\n";
    }
    return out + "</body></html>\n";
}

} // namespace report::format
