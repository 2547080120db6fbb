#include "ReportFormats.h"

#include "ReportText.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>

namespace report {

const char* const NoIntervalText = "single run, no interval";

namespace {

using json = nlohmann::json;

const char* const EnDash = "\xE2\x80\x93";

// A table of text cells in the shape all four formats share: a head of machine groups, then
// rows. Cells carry whether they are a failure, so each format can mark it its own way.
struct TCell {
    std::string Text;
    bool Failed = false;
    bool Number = false; // written by the report itself, not taken from an input
};
struct TGrid {
    std::vector<std::string> GroupLabels; // per machine
    std::vector<std::string> GroupTitles; // per machine, the CPU text
    std::vector<std::string> Columns;     // per machine group
    std::vector<std::vector<TCell>> Rows; // first cell the entry, then groups x columns
    std::size_t SummaryFrom = 0;          // rows from here are the summary block
};

std::string Number(std::uint64_t Value) {
    return std::to_string(Value);
}

// The baseline all machines share, or "" when they differ or have none.
std::string CommonBaseline(const TBenchmarkTable& Table) {
    std::string common;
    for (std::size_t m = 0; m < Table.Machines.size(); ++m) {
        if (Table.Baseline[m].empty() || (!common.empty() && common != Table.Baseline[m]))
            return "";
        common = Table.Baseline[m];
    }
    return common;
}

std::string RatioColumn(const TBenchmarkTable& Table) {
    const std::string common = CommonBaseline(Table);
    return common.empty() ? "ratio" : "vs " + common;
}

bool AnyIntervals(const TBenchmarkTable& Table) {
    for (bool intervals : Table.Intervals)
        if (intervals)
            return true;
    return false;
}

bool AnyPooled(const TBenchmarkTable& Table) {
    for (const TMachineColumn& machine : Table.Machines)
        if (!machine.Pooled.empty())
            return true;
    return false;
}

// "3", or "3; outside: 2, 3": the runs pooled and those whose interval excludes the pooled ratio.
std::string RunsText(const TBenchmarkCell& Cell) {
    std::string text = std::to_string(Cell.Runs);
    for (std::size_t k = 0; k < Cell.Outside.size(); ++k)
        text += (k == 0 ? "; outside: " : ", ") + std::to_string(Cell.Outside[k]);
    return text;
}

std::string OutsideList(const TBenchmarkCell& Cell) {
    std::string text;
    for (int run : Cell.Outside)
        text += (text.empty() ? "" : " ") + std::to_string(run);
    return text;
}

// The best entries' names; those that passed no validation are marked, all of them at once
// where none did.
std::string BestText(const TBenchmarkTable& Table, std::size_t M) {
    bool anyPassed = false;
    for (int r : Table.Best[M])
        anyPassed |= Table.Rows[r].Cells[M].ValidationPassed;
    std::string text;
    for (int r : Table.Best[M]) {
        text += (text.empty() ? "" : ", ") + Table.Rows[r].Entry;
        if (anyPassed && !Table.Rows[r].Cells[M].ValidationPassed)
            text += " (not validated)";
    }
    if (text.empty())
        return "none";
    if (!anyPassed)
        text += " (not validated)";
    return text;
}

// A grid with one group of columns per machine, labelled and titled by the machine.
TGrid MachineGroups(const std::vector<TMachineColumn>& Machines) {
    TGrid grid;
    for (const TMachineColumn& machine : Machines) {
        grid.GroupLabels.push_back(machine.Label);
        grid.GroupTitles.push_back(MachineDescription(machine));
    }
    return grid;
}

using TBenchmarkCells =
    std::function<void(std::vector<TCell>& Cells, const TBenchmarkCell& Cell, std::size_t M)>;
using TBestGroup = std::function<void(std::vector<TCell>& Group, std::size_t M)>;

// The benchmark table's rows into Grid, whose columns are set: each row's entry, then per
// machine the cells AddCells adds, or empty ones where the machine has no result; then the
// summary row "Best entry", each machine's group holding the best entries' names and what
// AddBest adds.
void AddBenchmarkRows(TGrid& Grid, const TReport& Report, const TBenchmarkCells& AddCells,
                      const TBestGroup& AddBest) {
    const TBenchmarkTable& table = Report.Benchmark;
    for (const TBenchmarkRow& row : table.Rows) {
        std::vector<TCell> cells{{row.Entry}};
        for (std::size_t m = 0; m < row.Cells.size(); ++m) {
            if (row.Cells[m].Present)
                AddCells(cells, row.Cells[m], m);
            else
                cells.insert(cells.end(), Grid.Columns.size(), TCell{});
        }
        Grid.Rows.push_back(std::move(cells));
    }
    Grid.SummaryFrom = Grid.Rows.size();
    std::vector<TCell> best{{"Best entry"}};
    for (std::size_t m = 0; m < table.Machines.size(); ++m) {
        std::vector<TCell> group(Grid.Columns.size());
        group[Report.Detail ? 3 : 0] = {BestText(table, m)};
        AddBest(group, m);
        best.insert(best.end(), group.begin(), group.end());
    }
    Grid.Rows.push_back(std::move(best));
}

// Display grid for Markdown and HTML: ratios with their intervals and rank ranges in one cell.
TGrid BenchmarkGrid(const TReport& Report) {
    const TBenchmarkTable& table = Report.Benchmark;
    TGrid grid = MachineGroups(table.Machines);
    if (Report.Detail)
        grid.Columns = {"Sub1", "Sub2", "Sub3"};
    const bool verdicts = AnyIntervals(table);
    for (const std::string& column :
         {std::string("Bench"), std::string("Rank"), RatioColumn(table)})
        grid.Columns.push_back(column);
    if (verdicts)
        grid.Columns.push_back("Verdict");
    const bool pooled = AnyPooled(table);
    if (pooled)
        grid.Columns.push_back("Runs");
    const auto addCells = [&](std::vector<TCell>& cells, const TBenchmarkCell& cell,
                              std::size_t m) {
        if (cell.Failed) {
            if (Report.Detail)
                cells.insert(cells.end(), 3, TCell{"Failed", true, true});
            cells.push_back({cell.Message.empty() ? "Failed" : "Failed: " + cell.Message, true});
            cells.push_back({"-", false, true});
            cells.push_back({"-", false, true});
            if (verdicts)
                cells.push_back({"-", false, true});
            if (pooled)
                cells.push_back({"-", false, true});
            return;
        }
        const bool failed = cell.ValidationFailed;
        if (Report.Detail)
            for (std::uint64_t sub : {cell.Sub1, cell.Sub2, cell.Sub3})
                cells.push_back({cell.HasScores ? Number(sub) : "-", failed, true});
        cells.push_back({cell.Bench ? Number(*cell.Bench) : "-", failed, true});
        if (failed)
            cells.push_back(
                {cell.Message.empty() ? "Failed validation" : "Failed validation: " + cell.Message,
                 true});
        else if (cell.OwnNotValidated)
            cells.push_back({RankText(cell.RankLow, cell.RankHigh) + " (not validated)", false});
        else
            cells.push_back({RankText(cell.RankLow, cell.RankHigh), false, true});
        std::string ratio = "n/a";
        if (cell.Relative && cell.RelativeLow && cell.RelativeHigh)
            ratio = IntervalText(*cell.Relative, *cell.RelativeLow, *cell.RelativeHigh);
        else if (cell.Relative)
            ratio = RatioText(*cell.Relative);
        cells.push_back({ratio, failed, true});
        if (verdicts)
            cells.push_back({table.Intervals[m] ? cell.Verdict : NoIntervalText, failed});
        if (pooled)
            cells.push_back(table.Machines[m].Pooled.empty()
                                ? TCell{"1", false, true}
                                : TCell{RunsText(cell), !cell.Outside.empty(), true});
    };
    const auto addBest = [&](std::vector<TCell>& group, std::size_t m) {
        if (!table.Best[m].empty()) {
            const TBenchmarkCell& cell = table.Rows[table.Best[m].front()].Cells[m];
            group[Report.Detail ? 4 : 1] = {"1", false, true};
            // One ratio only where one entry is best; several have theirs in their rows.
            if (cell.Relative && table.Best[m].size() == 1)
                group[Report.Detail ? 5 : 2] = {RatioText(*cell.Relative), false, true};
        }
    };
    AddBenchmarkRows(grid, Report, addCells, addBest);
    return grid;
}

TGrid ValidationGrid(const TReport& Report) {
    const TValidationTable& table = Report.Validation;
    TGrid grid = MachineGroups(table.Machines);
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
            {std::to_string(failed[m]) + " of " + std::to_string(present[m]), failed[m] > 0, true});
    grid.Rows.push_back(std::move(summary));
    return grid;
}

// The across-machines table: per group the geometric mean, the machines and the range.
TGrid SummaryGrid(const TReport& Report) {
    const TSummaryTable& summary = Report.Summary;
    TGrid grid;
    for (const TSummaryGroup& group : summary.Groups) {
        grid.GroupLabels.push_back(group.Name);
        grid.GroupTitles.push_back(std::to_string(group.Machines) + " machine" +
                                   (group.Machines == 1 ? "" : "s"));
    }
    grid.Columns = {"geo. mean", "machines", "lowest", "highest"};
    for (const TSummaryRow& row : summary.Rows) {
        std::vector<TCell> cells{{row.Entry}};
        for (const TSummaryCell& cell : row.Cells) {
            if (cell.Machines == 0) {
                cells.insert(cells.end(), 4, TCell{});
                continue;
            }
            cells.push_back({RatioText(cell.GeometricMean), false, true});
            cells.push_back({std::to_string(cell.Machines), false, true});
            cells.push_back({RatioText(cell.Lowest), false, true});
            cells.push_back({RatioText(cell.Highest), false, true});
        }
        grid.Rows.push_back(std::move(cells));
    }
    grid.SummaryFrom = grid.Rows.size();
    return grid;
}

std::string RecommendationText(const TSummaryTable& Summary, std::size_t G) {
    const TSummaryGroup& group = Summary.Groups[G];
    if (group.Recommended.empty())
        return "none: no entry is validated on every machine of it";
    const TSummaryRow& best = Summary.Rows[group.Recommended.front()];
    std::string text = best.Entry + " (" + RatioText(best.Cells[G].GeometricMean) + ")";
    if (group.Recommended.size() > 1) {
        text += "; within 1 %:";
        for (std::size_t k = 1; k < group.Recommended.size(); ++k) {
            const TSummaryRow& tie = Summary.Rows[group.Recommended[k]];
            text += (k > 1 ? ", " : " ") + tie.Entry + " (" +
                    RatioText(tie.Cells[G].GeometricMean) + ")";
        }
    }
    return text;
}

// What a machine's column rests on, for the list of machines.
std::string MachineNotes(const TBenchmarkTable& Table, std::size_t M) {
    std::string notes;
    const TMachineResults& run = Table.Machines[M].Run;
    if (!run.Command.empty())
        notes += "meridian_cli " + run.Command + "; ";
    notes +=
        Table.Baseline[M].empty() ? "no baseline, no ratios" : "ratios vs " + Table.Baseline[M];
    notes += Table.Intervals[M] ? ", 95 % intervals" : std::string(", ") + NoIntervalText;
    notes += Table.Validation[M] == vsValidated ? "; validated" : "; not validated";
    const std::vector<TMachineResults>& pooled = Table.Machines[M].Pooled;
    if (!pooled.empty()) {
        notes += "; " + std::to_string(pooled.size()) +
                 " runs pooled (random effects, DerSimonian-Laird):";
        for (std::size_t k = 0; k < pooled.size(); ++k) {
            notes += (k == 0 ? " " : ", ") + std::to_string(k + 1) + " " + pooled[k].FileName;
            if (!pooled[k].HostName.empty() || !pooled[k].When.empty())
                notes += " (" + pooled[k].HostName +
                         (pooled[k].HostName.empty() || pooled[k].When.empty() ? "" : ", ") +
                         pooled[k].When + ")";
        }
    }
    return notes;
}

// ---- Markdown

void MarkdownGrid(std::string& Out, const TGrid& Grid) {
    Out += "| Entry |";
    for (const std::string& label : Grid.GroupLabels)
        for (const std::string& column : Grid.Columns)
            Out.append(" ").append(MarkdownText(label + " " + column)).append(" |");
    Out += "\n|---|";
    for (std::size_t i = 0; i < Grid.GroupLabels.size() * Grid.Columns.size(); ++i)
        Out += "---:|";
    Out += "\n";
    for (std::size_t r = 0; r < Grid.Rows.size(); ++r) {
        Out += "|";
        for (std::size_t c = 0; c < Grid.Rows[r].size(); ++c) {
            const TCell& cell = Grid.Rows[r][c];
            std::string text = MarkdownText(cell.Text);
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
    if (Machine.Run.Line > 0)
        Out += ", block at line " + std::to_string(Machine.Run.Line);
    Out += ")";
    if (!Notes.empty())
        Out += "; " + MarkdownText(Notes);
    Out += "\n";
}

std::string BenchmarkIntroduction(const TBenchmarkTable& Table) {
    const std::string common = CommonBaseline(Table);
    std::string text = "Bench is Sub1 + Sub2 + Sub3 (lower is faster), or the ranking's Bench. "
                       "Rank 1 is the fastest on the machine; a range of ranks (2" +
                       std::string(EnDash) +
                       "4) is what the entry's 95 % interval allows. The ratio is Bench relative "
                       "to ";
    text += common.empty() ? "the machine's baseline (see the list of machines)" : common;
    text += " on the same machine, with its 95 % interval in brackets where measured. Entries "
            "that failed validation on a machine are marked Failed there and are never its best "
            "entry. Only an entry that passed validation on a machine is its best; where a "
            "machine has no validation result at all, its fastest catalogue entry is, marked "
            "(not validated). An own routine that was not validated is marked so and is never "
            "best.";
    if (AnyPooled(Table))
        text += " A column that pools several runs of one processor shows per entry the ratio "
                "and 95 % interval pooled from the runs' log ratios by a random-effects model "
                "(DerSimonian-Laird), the geometric mean of their Bench, ranks from the pooled "
                "intervals, and under Runs the number of runs and, after \"outside:\", the runs "
                "whose own interval excludes the pooled ratio. An entry that failed in any run "
                "is Failed.";
    return text;
}

std::string Markdown(const TReport& Report) {
    std::string out = "# Meridian report\n";
    const TBenchmarkTable& bench = Report.Benchmark;
    if (!bench.Machines.empty()) {
        out += "\n## Benchmark\n\n" + MarkdownText(BenchmarkIntroduction(bench)) + "\n\n";
        for (std::size_t m = 0; m < bench.Machines.size(); ++m)
            MarkdownMachine(out, bench.Machines[m], MachineNotes(bench, m));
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

// ---- CSV (RFC 4180): one table per kind, separated by an empty line

void CsvGrid(std::string& Out, const TGrid& Grid, const char* Kind) {
    Out += "Table,Entry";
    for (std::size_t m = 0; m < Grid.GroupLabels.size(); ++m)
        for (const std::string& column : Grid.Columns)
            Out.append(",").append(
                CsvText(Grid.GroupLabels[m] + " (" + Grid.GroupTitles[m] + ") " + column));
    Out += "\r\n";
    for (const std::vector<TCell>& row : Grid.Rows) {
        Out += Kind;
        for (const TCell& cell : row)
            Out.append(",").append(cell.Number ? CsvNumber(cell.Text) : CsvText(cell.Text));
        Out += "\r\n";
    }
}

std::string Fixed(double Value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", Value);
    return text;
}

// The benchmark table with one field per value: bench, rank, rank_low, rank_high, relative,
// relative_low, relative_high, verdict, validation.
TGrid BenchmarkFieldGrid(const TReport& Report) {
    const TBenchmarkTable& table = Report.Benchmark;
    TGrid grid = MachineGroups(table.Machines);
    if (Report.Detail)
        grid.Columns = {"sub1", "sub2", "sub3"};
    for (const char* column : {"bench", "rank", "rank_low", "rank_high", "relative", "relative_low",
                               "relative_high", "verdict", "validation"})
        grid.Columns.push_back(column);
    const bool pooled = AnyPooled(table);
    if (pooled) {
        grid.Columns.push_back("runs");
        grid.Columns.push_back("outside");
    }
    const auto optionalNumber = [](const std::optional<double>& Value) {
        return Value ? TCell{Fixed(*Value), false, true} : TCell{};
    };
    const auto addCells = [&](std::vector<TCell>& cells, const TBenchmarkCell& cell,
                              std::size_t m) {
        if (Report.Detail)
            for (std::uint64_t sub : {cell.Sub1, cell.Sub2, cell.Sub3})
                cells.push_back(cell.HasScores ? TCell{Number(sub), false, true} : TCell{});
        cells.push_back(cell.Bench ? TCell{Number(*cell.Bench), false, true} : TCell{});
        for (int rank : {cell.Rank, cell.RankLow, cell.RankHigh})
            cells.push_back(cell.Ranked() && rank > 0 ? TCell{std::to_string(rank), false, true}
                                                      : TCell{});
        cells.push_back(optionalNumber(cell.Relative));
        cells.push_back(optionalNumber(cell.RelativeLow));
        cells.push_back(optionalNumber(cell.RelativeHigh));
        if (cell.Failed)
            cells.push_back({"Failed", true});
        else
            cells.push_back({table.Intervals[m] ? cell.Verdict : NoIntervalText});
        std::string validation = cell.Failed || cell.ValidationFailed ? "Failed"
                                 : cell.ValidationPassed              ? "Passed"
                                                                      : "not validated";
        if ((cell.Failed || cell.ValidationFailed) && !cell.Message.empty())
            validation += ": " + cell.Message;
        cells.push_back({validation, cell.Failed || cell.ValidationFailed});
        if (pooled) {
            const bool one = table.Machines[m].Pooled.empty();
            cells.push_back(cell.Failed ? TCell{}
                                        : TCell{std::to_string(one ? 1 : cell.Runs), false, true});
            cells.push_back({OutsideList(cell), !cell.Outside.empty(), true});
        }
    };
    AddBenchmarkRows(grid, Report, addCells, [](std::vector<TCell>&, std::size_t) {});
    return grid;
}

std::string Csv(const TReport& Report) {
    std::string out;
    if (!Report.Benchmark.Machines.empty())
        CsvGrid(out, BenchmarkFieldGrid(Report), "benchmark");
    if (!Report.Summary.Groups.empty()) {
        if (!out.empty())
            out += "\r\n";
        CsvGrid(out, SummaryGrid(Report), "across machines");
    }
    if (!Report.Validation.Machines.empty()) {
        if (!out.empty())
            out += "\r\n";
        CsvGrid(out, ValidationGrid(Report), "validation");
    }
    return out;
}

// ---- JSON

json RunJson(const TMachineResults& Run) {
    return {
        {"cpu_tag", Run.CpuTag}, {"host_name", Run.HostName},     {"code_target", Run.CodeTarget},
        {"cpu", Run.CPU},        {"cpu_details", Run.CPUDetails}, {"os", Run.OS},
        {"when", Run.When},      {"command", Run.Command},        {"file", Run.FileName},
        {"line", Run.Line}};
}

json MachinesJson(const std::vector<TMachineColumn>& Machines) {
    json machines = json::array();
    for (const TMachineColumn& machine : Machines) {
        json item = RunJson(machine.Run);
        item["label"] = machine.Label;
        machines.push_back(item);
    }
    return machines;
}

json RunsJson(const std::vector<TMachineResults>& Runs) {
    json runs = json::array();
    for (const TMachineResults& run : Runs)
        runs.push_back(RunJson(run));
    return runs;
}

json OptionalJson(const std::optional<double>& Value) {
    return Value ? json(*Value) : json(nullptr);
}

std::string Json(const TReport& Report) {
    json out = json::object();
    const TBenchmarkTable& bench = Report.Benchmark;
    if (!bench.Machines.empty()) {
        json machines = MachinesJson(bench.Machines);
        for (std::size_t m = 0; m < bench.Machines.size(); ++m) {
            machines[m]["baseline"] =
                bench.Baseline[m].empty() ? json(nullptr) : json(bench.Baseline[m]);
            machines[m]["intervals"] = bench.Intervals[m];
            if (!bench.Intervals[m])
                machines[m]["note"] = NoIntervalText;
            machines[m]["validated"] = bench.Validation[m] == vsValidated;
            if (!bench.Machines[m].Pooled.empty())
                machines[m]["pooled_runs"] = RunsJson(bench.Machines[m].Pooled);
        }
        json rows = json::array();
        for (const TBenchmarkRow& row : bench.Rows) {
            json cells = json::array();
            for (std::size_t m = 0; m < row.Cells.size(); ++m) {
                const TBenchmarkCell& cell = row.Cells[m];
                if (!cell.Present) {
                    cells.push_back(nullptr);
                    continue;
                }
                json c = {{"failed", cell.Failed || cell.ValidationFailed},
                          {"validation", cell.Failed || cell.ValidationFailed ? "Failed"
                                         : cell.ValidationPassed              ? "Passed"
                                                                              : "not validated"}};
                if (!cell.Message.empty())
                    c["message"] = cell.Message;
                if (!cell.Failed) {
                    c["bench"] = cell.Bench ? json(*cell.Bench) : json(nullptr);
                    const auto rank = [&](int Value) {
                        return cell.Ranked() && Value > 0 ? json(Value) : json(nullptr);
                    };
                    c["rank"] = rank(cell.Rank);
                    c["rank_low"] = rank(cell.RankLow);
                    c["rank_high"] = rank(cell.RankHigh);
                    c["relative"] = OptionalJson(cell.Relative);
                    c["relative_low"] = OptionalJson(cell.RelativeLow);
                    c["relative_high"] = OptionalJson(cell.RelativeHigh);
                    c["verdict"] = bench.Intervals[m] ? json(cell.Verdict) : json(NoIntervalText);
                    if (!bench.Machines[m].Pooled.empty()) {
                        c["runs"] = cell.Runs;
                        c["outside"] = cell.Outside;
                    }
                    if (Report.Detail && cell.HasScores) {
                        c["sub1"] = cell.Sub1;
                        c["sub2"] = cell.Sub2;
                        c["sub3"] = cell.Sub3;
                    }
                }
                cells.push_back(c);
            }
            rows.push_back({{"entry", row.Entry}, {"machines", cells}});
        }
        json best = json::array();
        for (std::size_t m = 0; m < bench.Machines.size(); ++m) {
            json names = json::array();
            for (int r : bench.Best[m])
                names.push_back(bench.Rows[r].Entry);
            best.push_back(names);
        }
        out["benchmark"] = {{"machines", machines}, {"rows", rows}, {"best", best}};
    }
    if (!Report.Summary.Groups.empty()) {
        json groups = json::array();
        for (std::size_t g = 0; g < Report.Summary.Groups.size(); ++g) {
            const TSummaryGroup& group = Report.Summary.Groups[g];
            json entries = json::array(), recommended = json::array();
            for (int r : group.Recommended)
                recommended.push_back(Report.Summary.Rows[r].Entry);
            for (const TSummaryRow& row : Report.Summary.Rows) {
                const TSummaryCell& cell = row.Cells[g];
                if (cell.Machines == 0)
                    continue;
                entries.push_back({{"entry", row.Entry},
                                   {"geometric_mean", cell.GeometricMean},
                                   {"machines", cell.Machines},
                                   {"lowest", cell.Lowest},
                                   {"highest", cell.Highest},
                                   {"validated_everywhere", bool(row.ValidatedEverywhere[g])}});
            }
            groups.push_back({{"code_target", group.Name},
                              {"machines", group.Machines},
                              {"recommended", recommended},
                              {"entries", entries}});
        }
        out["across_machines"] = {{"reference", ReferenceEntryName}, {"groups", groups}};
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
    // Texts are UTF-8 already; replace guards the output should one slip through.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// ---- HTML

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
            const char* tag = c == 0 ? "th" : "td";
            Out += std::string("<") + tag + (cell.Failed ? " class=\"failed\">" : ">") +
                   MarkupText(cell.Text) + "</" + tag + ">";
        }
        Out += "</tr>\n";
    }
    Out += "</tbody></table>\n";
}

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
        if (!Report.ChartSvg.empty())
            out += "<figure class=\"chart\">\n" + Report.ChartSvg + "\n</figure>\n";
    }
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

} // namespace

void MakeReportTables(TReport& Report, const std::vector<TMachineResults>& Runs) {
    Report.Benchmark = MakeBenchmarkTable(Runs, Report.PerRun);
    Report.Warnings.insert(Report.Warnings.end(), Report.Benchmark.Warnings.begin(),
                           Report.Benchmark.Warnings.end());
    Report.Validation = MakeValidationTable(Runs);
    // The summary across machines needs more than one of them.
    if (Report.Benchmark.Machines.size() > 1)
        Report.Summary = MakeSummaryTable(Report.Benchmark);
}

std::string RatioText(double Ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", Ratio);
    return text;
}

std::string IntervalText(double Ratio, double Low, double High) {
    return RatioText(Ratio) + " (" + RatioText(Low) + EnDash + RatioText(High) + ")";
}

std::string RankText(int Low, int High) {
    if (Low == High)
        return std::to_string(Low);
    return std::to_string(Low) + EnDash + std::to_string(High);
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

} // namespace report
