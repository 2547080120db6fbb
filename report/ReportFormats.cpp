#include "ReportFormats.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>

namespace {

using json = nlohmann::json;

// A table of text cells in the shape all four formats share: a head of machine groups, then
// rows. Cells carry whether they are a failure, so each format can mark it its own way.
struct TCell {
    std::string Text;
    bool Failed = false;
};
struct TGrid {
    std::vector<std::string> GroupLabels; // per machine
    std::vector<std::string> GroupTitles; // per machine, the CPU text
    std::vector<std::string> Columns;     // per machine group
    std::vector<std::vector<TCell>> Rows; // first cell the entry, then groups x columns
    std::size_t SummaryFrom = 0;          // rows from here are the summary block
};

std::string Number(std::uint32_t Value) {
    return std::to_string(Value);
}

// The machines whose input holds no successful measurement of the reference entry: their
// "vs RTL" column is "n/a" throughout.
std::vector<std::string> MachinesWithoutReference(const TBenchmarkTable& Table) {
    std::vector<std::string> labels;
    for (std::size_t m = 0; m < Table.Machines.size(); ++m) {
        bool found = false;
        for (const TBenchmarkRow& row : Table.Rows)
            found = found || (row.Entry == ReferenceEntryName && row.Cells[m].Present &&
                              !row.Cells[m].Failed && row.Cells[m].Bench > 0);
        if (!found)
            labels.push_back(Table.Machines[m].Label);
    }
    return labels;
}

// Why a "vs RTL" column says "n/a", or empty when every machine has the reference.
std::string WithoutReferenceText(const TBenchmarkTable& Table) {
    const std::vector<std::string> labels = MachinesWithoutReference(Table);
    if (labels.empty())
        return {};
    std::string text = "\"vs RTL\" is n/a on ";
    for (std::size_t i = 0; i < labels.size(); ++i)
        text += (i ? ", " : "") + labels[i];
    return text + ": no successful measurement of " + ReferenceEntryName + " there.";
}

TGrid BenchmarkGrid(const TReport& Report) {
    const TBenchmarkTable& table = Report.Benchmark;
    TGrid grid;
    for (const TMachineColumn& machine : table.Machines) {
        grid.GroupLabels.push_back(machine.Label);
        grid.GroupTitles.push_back(MachineDescription(machine));
    }
    if (Report.Detail)
        grid.Columns = {"Sub1", "Sub2", "Sub3"};
    for (const char* column : {"Bench", "Rank", "vs RTL"})
        grid.Columns.push_back(column);
    for (const TBenchmarkRow& row : table.Rows) {
        std::vector<TCell> cells{{row.Entry}};
        for (const TBenchmarkCell& cell : row.Cells) {
            if (!cell.Present) {
                cells.insert(cells.end(), grid.Columns.size(), TCell{});
                continue;
            }
            if (cell.Failed) {
                cells.insert(cells.end(), grid.Columns.size() - 3, TCell{"Failed", true});
                cells.push_back({"Failed", true});
                cells.push_back({"-"});
                cells.push_back({"-"});
                continue;
            }
            if (Report.Detail)
                for (std::uint32_t sub : {cell.Sub1, cell.Sub2, cell.Sub3})
                    cells.push_back({Number(sub)});
            cells.push_back({Number(cell.Bench)});
            cells.push_back({std::to_string(cell.Rank)});
            cells.push_back({cell.Relative ? RatioText(*cell.Relative) : "n/a"});
        }
        grid.Rows.push_back(std::move(cells));
    }
    grid.SummaryFrom = grid.Rows.size();
    std::vector<TCell> best{{"Best entry"}};
    for (std::size_t m = 0; m < table.Machines.size(); ++m) {
        const int r = table.Best[m];
        if (r < 0) {
            best.insert(best.end(), grid.Columns.size(), TCell{});
            continue;
        }
        const TBenchmarkCell& cell = table.Rows[r].Cells[m];
        if (Report.Detail)
            for (std::uint32_t sub : {cell.Sub1, cell.Sub2, cell.Sub3})
                best.push_back({Number(sub)});
        best.push_back({table.Rows[r].Entry + " " + Number(cell.Bench)});
        best.push_back({"1"});
        best.push_back({cell.Relative ? RatioText(*cell.Relative) : "n/a"});
    }
    grid.Rows.push_back(std::move(best));
    return grid;
}

TGrid ValidationGrid(const TReport& Report) {
    const TValidationTable& table = Report.Validation;
    TGrid grid;
    for (const TMachineColumn& machine : table.Machines) {
        grid.GroupLabels.push_back(machine.Label);
        grid.GroupTitles.push_back(MachineDescription(machine));
    }
    grid.Columns = {"Verdict"};
    std::vector<int> failed(table.Machines.size(), 0), present(table.Machines.size(), 0);
    for (const TValidationRow& row : table.Rows) {
        std::vector<TCell> cells{{row.Entry}};
        for (std::size_t m = 0; m < row.Cells.size(); ++m) {
            const TValidationCell& cell = row.Cells[m];
            if (!cell.Present) {
                cells.push_back({});
                continue;
            }
            ++present[m];
            if (!cell.Passed)
                ++failed[m];
            std::string text = cell.Passed ? "Passed" : "Failed";
            if (!cell.Message.empty())
                text += ": " + cell.Message;
            cells.push_back({text, !cell.Passed});
        }
        grid.Rows.push_back(std::move(cells));
    }
    grid.SummaryFrom = grid.Rows.size();
    std::vector<TCell> summary{{"Failed"}};
    for (std::size_t m = 0; m < table.Machines.size(); ++m)
        summary.push_back(
            {std::to_string(failed[m]) + " of " + std::to_string(present[m]), failed[m] > 0});
    grid.Rows.push_back(std::move(summary));
    return grid;
}

// ---- Markdown

std::string MarkdownCell(const std::string& Text) {
    std::string out;
    for (char c : Text) {
        if (c == '|' || c == '\\' || c == '*' || c == '`')
            out += '\\';
        out += c;
    }
    return out;
}

void MarkdownGrid(std::string& Out, const TGrid& Grid) {
    Out += "| Entry |";
    for (const std::string& label : Grid.GroupLabels)
        for (const std::string& column : Grid.Columns)
            Out.append(" ").append(MarkdownCell(label + " " + column)).append(" |");
    Out += "\n|---|";
    for (std::size_t i = 0; i < Grid.GroupLabels.size() * Grid.Columns.size(); ++i)
        Out += "---:|";
    Out += "\n";
    for (std::size_t r = 0; r < Grid.Rows.size(); ++r) {
        Out += "|";
        for (std::size_t c = 0; c < Grid.Rows[r].size(); ++c) {
            const TCell& cell = Grid.Rows[r][c];
            std::string text = MarkdownCell(cell.Text);
            if ((cell.Failed || (r >= Grid.SummaryFrom && c == 0)) && !text.empty())
                text = "**" + text + "**";
            Out.append(" ").append(text).append(" |");
        }
        Out += "\n";
    }
}

void MarkdownMachines(std::string& Out, const std::vector<TMachineColumn>& Machines) {
    for (const TMachineColumn& machine : Machines) {
        Out +=
            "- " + MarkdownCell(machine.Label) + ": " + MarkdownCell(MachineDescription(machine));
        if (!machine.Run.OS.empty())
            Out += "; " + MarkdownCell(machine.Run.OS);
        Out += " (" + MarkdownCell(machine.Run.FileName);
        if (machine.Run.Line > 0)
            Out += ", block at line " + std::to_string(machine.Run.Line);
        Out += ")\n";
    }
}

std::string Markdown(const TReport& Report) {
    std::string out = "# Meridian report\n";
    if (!Report.Benchmark.Machines.empty()) {
        out += "\n## Benchmark\n\nBench is Sub1 + Sub2 + Sub3 (lower is faster); rank 1 is the "
               "smallest Bench on the machine; \"vs RTL\" is Bench relative to " +
               MarkdownCell(ReferenceEntryName) + " on the same machine.\n\n";
        if (const std::string why = WithoutReferenceText(Report.Benchmark); !why.empty())
            out += MarkdownCell(why) + "\n\n";
        MarkdownMachines(out, Report.Benchmark.Machines);
        out += "\n";
        MarkdownGrid(out, BenchmarkGrid(Report));
    }
    if (!Report.Validation.Machines.empty()) {
        out += "\n## Validation\n\n";
        MarkdownMachines(out, Report.Validation.Machines);
        out += "\n";
        MarkdownGrid(out, ValidationGrid(Report));
    }
    if (!Report.Warnings.empty()) {
        out += "\n## Left out\n\n";
        for (const TReadWarning& warning : Report.Warnings)
            out += "- " + MarkdownCell(WarningText(warning)) + "\n";
    }
    return out;
}

// ---- CSV (RFC 4180): one table per kind, separated by an empty line

std::string CsvField(const std::string& Text) {
    if (Text.find_first_of(",\"\r\n") == std::string::npos)
        return Text;
    std::string out = "\"";
    for (char c : Text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

void CsvGrid(std::string& Out, const TGrid& Grid, const char* Kind) {
    Out += "Table,Entry";
    for (std::size_t m = 0; m < Grid.GroupLabels.size(); ++m)
        for (const std::string& column : Grid.Columns)
            Out.append(",").append(
                CsvField(Grid.GroupLabels[m] + " (" + Grid.GroupTitles[m] + ") " + column));
    Out += "\r\n";
    for (const std::vector<TCell>& row : Grid.Rows) {
        Out += Kind;
        for (const TCell& cell : row)
            Out.append(",").append(CsvField(cell.Text));
        Out += "\r\n";
    }
}

std::string Csv(const TReport& Report) {
    std::string out;
    if (!Report.Benchmark.Machines.empty())
        CsvGrid(out, BenchmarkGrid(Report), "benchmark");
    if (!Report.Validation.Machines.empty()) {
        if (!out.empty())
            out += "\r\n";
        CsvGrid(out, ValidationGrid(Report), "validation");
    }
    return out;
}

// ---- JSON

json MachinesJson(const std::vector<TMachineColumn>& Machines) {
    json machines = json::array();
    for (const TMachineColumn& machine : Machines)
        machines.push_back({{"label", machine.Label},
                            {"cpu_tag", machine.Run.CpuTag},
                            {"cpu", machine.Run.CPU},
                            {"cpu_details", machine.Run.CPUDetails},
                            {"os", machine.Run.OS},
                            {"when", machine.Run.When},
                            {"file", machine.Run.FileName},
                            {"line", machine.Run.Line}});
    return machines;
}

std::string Json(const TReport& Report) {
    json out = json::object();
    const TBenchmarkTable& bench = Report.Benchmark;
    if (!bench.Machines.empty()) {
        json rows = json::array();
        for (const TBenchmarkRow& row : bench.Rows) {
            json cells = json::array();
            for (const TBenchmarkCell& cell : row.Cells) {
                if (!cell.Present) {
                    cells.push_back(nullptr);
                } else if (cell.Failed) {
                    cells.push_back({{"failed", true}});
                } else {
                    json c = {{"failed", false},
                              {"bench", cell.Bench},
                              {"rank", cell.Rank},
                              {"relative", cell.Relative ? json(*cell.Relative) : json(nullptr)}};
                    if (Report.Detail) {
                        c["sub1"] = cell.Sub1;
                        c["sub2"] = cell.Sub2;
                        c["sub3"] = cell.Sub3;
                    }
                    cells.push_back(c);
                }
            }
            rows.push_back({{"entry", row.Entry}, {"machines", cells}});
        }
        json best = json::array();
        for (int r : bench.Best)
            best.push_back(r < 0 ? json(nullptr) : json(bench.Rows[r].Entry));
        out["benchmark"] = {{"reference", ReferenceEntryName},
                            {"without_reference", MachinesWithoutReference(bench)},
                            {"machines", MachinesJson(bench.Machines)},
                            {"rows", rows},
                            {"best", best}};
    }
    const TValidationTable& valid = Report.Validation;
    if (!valid.Machines.empty()) {
        json rows = json::array();
        for (const TValidationRow& row : valid.Rows) {
            json cells = json::array();
            for (const TValidationCell& cell : row.Cells)
                cells.push_back(cell.Present ? json{{"verdict", cell.Passed ? "Passed" : "Failed"},
                                                    {"message", cell.Message}}
                                             : json(nullptr));
            rows.push_back({{"entry", row.Entry}, {"machines", cells}});
        }
        out["validation"] = {{"machines", MachinesJson(valid.Machines)}, {"rows", rows}};
    }
    json warnings = json::array();
    for (const TReadWarning& warning : Report.Warnings)
        warnings.push_back(
            {{"file", warning.FileName}, {"line", warning.Line}, {"text", warning.Text}});
    out["warnings"] = warnings;
    // Result files are 8-bit text; bytes that are not UTF-8 are replaced, not a failure.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// ---- HTML

std::string Html(const std::string& Text) {
    std::string out;
    for (char c : Text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void HtmlGrid(std::string& Out, const TGrid& Grid) {
    Out += "<table>\n<thead><tr><th rowspan=\"2\">Entry</th>";
    for (std::size_t m = 0; m < Grid.GroupLabels.size(); ++m)
        Out += "<th colspan=\"" + std::to_string(Grid.Columns.size()) + "\" title=\"" +
               Html(Grid.GroupTitles[m]) + "\">" + Html(Grid.GroupLabels[m]) + "<br><small>" +
               Html(Grid.GroupTitles[m]) + "</small></th>";
    Out += "</tr>\n<tr>";
    for (std::size_t m = 0; m < Grid.GroupLabels.size(); ++m)
        for (const std::string& column : Grid.Columns)
            Out += "<th>" + Html(column) + "</th>";
    Out += "</tr></thead>\n<tbody>\n";
    for (std::size_t r = 0; r < Grid.Rows.size(); ++r) {
        Out += r >= Grid.SummaryFrom ? "<tr class=\"summary\">" : "<tr>";
        for (std::size_t c = 0; c < Grid.Rows[r].size(); ++c) {
            const TCell& cell = Grid.Rows[r][c];
            const char* tag = c == 0 ? "th" : "td";
            Out += std::string("<") + tag + (cell.Failed ? " class=\"failed\">" : ">") +
                   Html(cell.Text) + "</" + tag + ">";
        }
        Out += "</tr>\n";
    }
    Out += "</tbody></table>\n";
}

std::string HtmlPage(const TReport& Report) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"iso-8859-1\">"
        "<title>Meridian report</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1em}table{border-collapse:collapse;margin:1em 0}"
        "th,td{border:1px solid #bbb;padding:2px 6px}td{text-align:right}"
        "tbody th{text-align:left;font-weight:normal;font-family:monospace}"
        ".failed{background:#f8d0d0;color:#900;font-weight:bold}"
        ".summary th,.summary td{border-top:2px solid #444;font-weight:bold}\n"
        "</style></head><body>\n<h1>Meridian report</h1>\n";
    if (!Report.Benchmark.Machines.empty()) {
        out += "<h2>Benchmark</h2>\n<p>Bench is Sub1 + Sub2 + Sub3 (lower is faster); rank 1 is "
               "the smallest Bench on the machine; &ldquo;vs RTL&rdquo; is Bench relative to " +
               Html(ReferenceEntryName) + " on the same machine.</p>\n";
        if (const std::string why = WithoutReferenceText(Report.Benchmark); !why.empty())
            out += "<p>" + Html(why) + "</p>\n";
        HtmlGrid(out, BenchmarkGrid(Report));
    }
    if (!Report.Validation.Machines.empty()) {
        out += "<h2>Validation</h2>\n";
        HtmlGrid(out, ValidationGrid(Report));
    }
    if (!Report.Warnings.empty()) {
        out += "<h2>Left out</h2>\n<ul>\n";
        for (const TReadWarning& warning : Report.Warnings)
            out += "<li>" + Html(WarningText(warning)) + "</li>\n";
        out += "</ul>\n";
    }
    return out + "</body></html>\n";
}

} // namespace

std::string RatioText(double Ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", Ratio);
    return text;
}

std::string FormatReport(const TReport& Report, TReportFormat Format) {
    switch (Format) {
    case rfCsv:
        return Csv(Report);
    case rfJson:
        return Json(Report);
    case rfHtml:
        return HtmlPage(Report);
    case rfMarkdown:
        break;
    }
    return Markdown(Report);
}
