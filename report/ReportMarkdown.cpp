// The report as Markdown: a section per table, the machines listed under each.
#include "report/ReportFormatParts.h"

namespace report::format {

namespace {

// Header cells cross group labels with columns, groups outermost, so each row must hold its entry
// cell first and then its values in that same order.
void MarkdownGrid(std::string& Out, const TGrid& Grid) {
    Out += "| Entry |";
    for (const std::string& label : Grid.GroupLabels)
        for (const std::string& column : Grid.Columns)
            Out.append(" ").append(MarkdownText(label + " " + column)).append(" |");
    Out += "\n|---|";
    // The delimiter row needs as many cells as the header, or Markdown does not recognise the
    // table: two groups of three columns give six right-aligned cells after the one for the entry.
    for (std::size_t i = 0; i < Grid.GroupLabels.size() * Grid.Columns.size(); ++i)
        Out += "---:|";
    Out += "\n";
    for (std::size_t r = 0; r < Grid.Rows.size(); ++r) {
        Out += "|";
        for (std::size_t c = 0; c < Grid.Rows[r].size(); ++c) {
            const TCell& cell = Grid.Rows[r][c];
            std::string text = MarkdownText(cell.Text);
            // Failed cells are bold in any row; from row SummaryFrom on, the first cell is bold
            // too. Empty text stays as it is, since bare "****" would show up as asterisks.
            if ((cell.Failed || (r >= Grid.SummaryFrom && c == 0)) && !text.empty())
                text = "**" + text + "**";
            Out.append(" ").append(text).append(" |");
        }
        Out += "\n";
    }
}

void MarkdownMachine(std::string& Out, const TMachineColumn& Machine, const std::string& Notes) {
    Out += "- " + MarkdownText(Machine.Label) + ": " + MarkdownText(MachineDescription(Machine));
    if (!Machine.Run.OS.empty())
        Out += "; " + MarkdownText(Machine.Run.OS);
    Out += " (" + MarkdownText(Machine.Run.FileName);
    // A Line of 0 leaves the position out, so the parentheses then hold the file name alone.
    if (Machine.Run.Line > 0)
        Out += ", block at line " + std::to_string(Machine.Run.Line);
    Out += ")";
    if (!Notes.empty())
        Out += "; " + MarkdownText(Notes);
    Out += "\n";
}

} // namespace

// Each section is skipped when it has nothing to show, so an empty report is just the title.
// Sections start with a newline of their own to leave a blank line after whatever came before.
std::string Markdown(const TReport& Report) {
    std::string out = "# Meridian report\n";
    const TBenchmarkTable& bench = Report.Benchmark;
    if (!bench.Machines.empty()) {
        out += "\n## Benchmark\n\n" + MarkdownText(BenchmarkIntroduction(bench)) + "\n\n";
        for (std::size_t m = 0; m < bench.Machines.size(); ++m)
            MarkdownMachine(out, bench.Machines[m], MachineNotes(bench, m));
        // The blank line ends the machine list; without it the table could be read as part of the
        // last list item.
        out += "\n";
        MarkdownGrid(out, BenchmarkGrid(Report));
    }
    if (!Report.Summary.Groups.empty()) {
        out += "\n## Across machines\n\nPer code target and over all machines: each entry's "
               "geometric mean of its Bench relative to " +
               MarkdownText(ReferenceEntryName) +
               " over the machines that measured it, their number, and the lowest and highest "
               "machine's ratio.\n\n";
        for (std::size_t g = 0; g < Report.Summary.Groups.size(); ++g)
            out += "- Recommended for " + MarkdownText(Report.Summary.Groups[g].Name) + ": " +
                   MarkdownText(RecommendationText(Report.Summary, g)) + "\n";
        out += "\n";
        MarkdownGrid(out, SummaryGrid(Report));
    }
    if (!Report.Validation.Machines.empty()) {
        out += "\n## Validation\n\n";
        for (const TMachineColumn& machine : Report.Validation.Machines)
            MarkdownMachine(out, machine, "");
        out += "\n";
        MarkdownGrid(out, ValidationGrid(Report));
    }
    if (!Report.Warnings.empty()) {
        out += "\n## Left out\n\n";
        for (const TReadWarning& warning : Report.Warnings)
            out += "- " + MarkdownText(WarningText(warning)) + "\n";
    }
    return out;
}

} // namespace report::format
