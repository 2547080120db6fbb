// The pieces every output format shares, the tables made from the runs, and the choice of the
// format's writer.
#include "report/ReportFormatParts.h"

namespace report {

const char* const NoIntervalText = "single run, no interval";

namespace format {

std::string Number(std::uint64_t Value) {
    return std::to_string(Value);
}

// The baseline all machines share, or "" when they differ or have none.
std::string CommonBaseline(const TBenchmarkTable& Table) {
    // common is empty until the first machine has been seen, since a machine without a baseline
    // returns at once. Baselines A, A give "A"; A, B gives "", and so does a table without
    // machines.
    std::string common;
    for (std::size_t m = 0; m < Table.Machines.size(); ++m) {
        if (Table.Baseline[m].empty() || (!common.empty() && common != Table.Baseline[m]))
            return "";
        common = Table.Baseline[m];
    }
    return common;
}

// The grid has one list of columns for its machine groups, so the header can name a baseline only
// where the machines agree on it: "vs A" for A, A but plain "ratio" for A, B.
std::string RatioColumn(const TBenchmarkTable& Table) {
    const std::string common = CommonBaseline(Table);
    return common.empty() ? "ratio" : "vs " + common;
}

// One machine with intervals is enough to give the whole grid its Verdict column, because the
// groups share their columns; BenchmarkGrid then fills that column with NoIntervalText, or "-" for
// a failed entry, where a machine has none.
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
    // Whether any best entry passed must be known before the names are joined, as it decides
    // between a mark per name and one mark at the end. For B not validated and A validated the
    // text is "B (not validated), A".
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
    // Labels and titles are pushed in pairs, so one index serves both, as HtmlGrid relies on.
    // Columns and rows stay empty; the caller has to set Columns before AddBenchmarkRows, which
    // takes the group width from it.
    TGrid grid;
    for (const TMachineColumn& machine : Machines) {
        grid.GroupLabels.push_back(machine.Label);
        grid.GroupTitles.push_back(MachineDescription(machine));
    }
    return grid;
}

// The benchmark table's rows into Grid, whose columns are set: each row's entry, then per
// machine the cells AddCells adds, or empty ones where the machine has no result; then the
// summary row "Best entry", each machine's group holding the best entries' names and what
// AddBest adds.
void AddBenchmarkRows(TGrid& Grid, const TReport& Report, const TBenchmarkCells& AddCells,
                      const TBestGroup& AddBest) {
    const TBenchmarkTable& table = Report.Benchmark;
    for (const TBenchmarkRow& row : table.Rows) {
        // A row is flat: the entry first, then Grid.Columns.size() cells for machine 0, as many
        // for machine 1, and so on. AddCells has to add exactly that many, or the cells of the
        // machines after it slide into wrong columns. With 4 columns, machine 1 starts at cell 5.
        std::vector<TCell> cells{{row.Entry}};
        for (std::size_t m = 0; m < row.Cells.size(); ++m) {
            if (row.Cells[m].Present)
                AddCells(cells, row.Cells[m], m);
            else
                cells.insert(cells.end(), Grid.Columns.size(), TCell{});
        }
        Grid.Rows.push_back(std::move(cells));
    }
    // Taken before the summary row is added, so it is the index of that row: with 20 entries it is
    // 20, and HtmlGrid marks the rows from there on.
    Grid.SummaryFrom = Grid.Rows.size();
    std::vector<TCell> best{{"Best entry"}};
    for (std::size_t m = 0; m < table.Machines.size(); ++m) {
        std::vector<TCell> group(Grid.Columns.size());
        // The names go into the Bench column. With Detail the columns Sub1, Sub2 and Sub3 take
        // indices 0 to 2, so Bench is 3; without them it is 0. A grid passed in has to keep this
        // column order.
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
    // The order set here is a contract with addCells, addBest and AddBenchmarkRows, which place
    // cells by position: the Sub columns, Bench, Rank, ratio, then Verdict and Runs where used.
    // The width runs from 3 columns to 3 + 3 + 1 + 1 = 8.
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
        // A failed entry shows its message in the Bench column and "-" after it. The early return
        // has to leave as many cells as the normal path, which is why Detail, verdicts and pooled
        // are tested here as well: with all three, 3 + 1 + 2 + 1 + 1 = 8.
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
        // Unlike Failed, a failed validation keeps the scores and the ratio visible; the flag
        // marks those cells as failed, and the message takes the place of the rank.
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
        // An interval is shown when both of its ends are there; with one end or none the bare
        // ratio is, and without a ratio "n/a".
        std::string ratio = "n/a";
        if (cell.Relative && cell.RelativeLow && cell.RelativeHigh)
            ratio = IntervalText(*cell.Relative, *cell.RelativeLow, *cell.RelativeHigh);
        else if (cell.Relative)
            ratio = RatioText(*cell.Relative);
        cells.push_back({ratio, failed, true});
        if (verdicts)
            cells.push_back({table.Intervals[m] ? cell.Verdict : NoIntervalText, failed});
        // A machine with a single run shows "1" beside the pooled ones. A pooled cell is flagged
        // when some run's interval excludes the pooled ratio, though the entry itself did not
        // fail.
        if (pooled)
            cells.push_back(table.Machines[m].Pooled.empty()
                                ? TCell{"1", false, true}
                                : TCell{RunsText(cell), !cell.Outside.empty(), true});
    };
    const auto addBest = [&](std::vector<TCell>& group, std::size_t m) {
        // Without a best entry front() has nothing to return, and rank and ratio stay empty beside
        // the "none" of BestText. The indices follow the Bench column: 4 and 5 with Detail, 1 and
        // 2 without.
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
    // Both counts are kept per machine while the rows are built, for the closing row. An entry
    // without a result on the machine adds to neither: 10 rows with 8 present and 2 failed give "2
    // of 8".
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
    // These four names fix the width: a group without a machine gets four empty cells and a
    // measured one pushes four, in this order. A fifth column needs both places changed.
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

// Recommended holds row indices, the best entry first and those close to it behind. G picks the
// group and, in the rows, the cell of the same group. Indices for A, B and C give A, then ";
// within 1 %:" and B, C, each name with its ratio in brackets.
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

std::string BenchmarkIntroduction(const TBenchmarkTable& Table) {
    // Plain text, which HtmlPage encodes. It states the rules the tables follow, so a change to
    // ranking, best entry or pooling has to be carried over here. The common baseline is found the
    // way RatioColumn finds it, so text and header agree on it.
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
} // namespace format

using namespace format;

void MakeReportTables(TReport& Report, const std::vector<TMachineResults>& Runs) {
    Report.Benchmark = MakeBenchmarkTable(Runs, Report.PerRun);
    Report.Warnings.insert(Report.Warnings.end(), Report.Benchmark.Warnings.begin(),
                           Report.Benchmark.Warnings.end());
    Report.Validation = MakeValidationTable(Runs);
    // The summary across machines needs more than one of them.
    if (Report.Benchmark.Machines.size() > 1)
        Report.Summary = MakeSummaryTable(Report.Benchmark);
}

namespace {

struct TReportFormatter {
    TReportFormat Format;
    TReportWriter Write;
};

// Every format and its writer; a format not listed is written as Markdown.
constexpr TReportFormatter Formatters[] = {
    {rfMarkdown, &Markdown}, {rfCsv, &Csv}, {rfJson, &Json}, {rfHtml, &HtmlPage}};

} // namespace

std::string FormatReport(const TReport& Report, TReportFormat Format) {
    for (const TReportFormatter& formatter : Formatters)
        if (formatter.Format == Format)
            return formatter.Write(Report);
    return Markdown(Report);
}

} // namespace report
