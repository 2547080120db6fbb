// The report as CSV (RFC 4180): one table per kind, separated by an empty line.
#include "report/ReportFormatParts.h"

#include <cstdio>
#include <optional>

namespace report::format {

namespace {

// Kind fills the first field of each row, so rows of different tables can be told apart within one
// file.
void CsvGrid(std::string& Out, const TGrid& Grid, const char* Kind) {
    Out += "Table,Entry";
    // The columns repeat for each machine group: two machines with nine columns give 18 fields
    // after Table and Entry. A row's cells must come in the same order, the entry first.
    for (std::size_t m = 0; m < Grid.GroupLabels.size(); ++m)
        for (const std::string& column : Grid.Columns)
            Out.append(",").append(
                CsvText(Grid.GroupLabels[m] + " (" + Grid.GroupTitles[m] + ") " + column));
    Out += "\r\n";
    for (const std::vector<TCell>& row : Grid.Rows) {
        Out += Kind;
        // Only texts the report wrote itself are marked Number; those taken from an input go
        // through CsvText.
        for (const TCell& cell : row)
            Out.append(",").append(cell.Number ? CsvNumber(cell.Text) : CsvText(cell.Text));
        Out += "\r\n";
    }
}

std::string Fixed(double Value) {
    char text[32];
    // Six significant digits, not a fixed count of decimals: 1.0754321 gives "1.07543", and
    // 1234567 gives "1.23457e+06".
    std::snprintf(text, sizeof text, "%.6g", Value);
    return text;
}

// The benchmark table with one field per value: bench, rank, rank_low, rank_high, relative,
// relative_low, relative_high, verdict, validation.
TGrid BenchmarkFieldGrid(const TReport& Report) {
    const TBenchmarkTable& table = Report.Benchmark;
    TGrid grid = MachineGroups(table.Machines);
    // This assignment replaces the whole list, so it has to come before the columns appended
    // below.
    if (Report.Detail)
        grid.Columns = {"sub1", "sub2", "sub3"};
    for (const char* column : {"bench", "rank", "rank_low", "rank_high", "relative", "relative_low",
                               "relative_high", "verdict", "validation"})
        grid.Columns.push_back(column);
    // Decided for the whole table: one pooled machine adds both columns to all groups.
    const bool pooled = AnyPooled(table);
    if (pooled) {
        grid.Columns.push_back("runs");
        grid.Columns.push_back("outside");
    }
    // A missing value still yields a cell, an empty one, so the fields after it keep their
    // columns.
    const auto optionalNumber = [](const std::optional<double>& Value) {
        return Value ? TCell{Fixed(*Value), false, true} : TCell{};
    };
    // Pushes one cell per column, in the order of grid.Columns and under the same two conditions,
    // Detail and pooled. With both set that is 3 + 9 + 2 = 14 cells; a column added above needs
    // its cell here at the same place.
    const auto addCells = [&](std::vector<TCell>& cells, const TBenchmarkCell& cell,
                              std::size_t m) {
        if (Report.Detail)
            for (std::uint64_t sub : {cell.Sub1, cell.Sub2, cell.Sub3})
                cells.push_back(cell.HasScores ? TCell{Number(sub), false, true} : TCell{});
        cells.push_back(cell.Bench ? TCell{Number(*cell.Bench), false, true} : TCell{});
        // An unranked cell, or a rank of zero, becomes an empty field instead of a misleading
        // number.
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
        // A failure outranks a pass when both are set; its message follows after a colon.
        std::string validation = cell.Failed || cell.ValidationFailed ? "Failed"
                                 : cell.ValidationPassed              ? "Passed"
                                                                      : "not validated";
        if ((cell.Failed || cell.ValidationFailed) && !cell.Message.empty())
            validation += ": " + cell.Message;
        cells.push_back({validation, cell.Failed || cell.ValidationFailed});
        if (pooled) {
            // A machine without pooled runs counts as one run beside pooled ones.
            const bool one = table.Machines[m].Pooled.empty();
            cells.push_back(cell.Failed ? TCell{}
                                        : TCell{std::to_string(one ? 1 : cell.Runs), false, true});
            cells.push_back({OutsideList(cell), !cell.Outside.empty(), true});
        }
    };
    // The callback for a machine's best entries adds nothing, so no such text comes from here.
    AddBenchmarkRows(grid, Report, addCells, [](std::vector<TCell>&, std::size_t) {});
    return grid;
}

} // namespace

std::string Csv(const TReport& Report) {
    std::string out;
    if (!Report.Benchmark.Machines.empty())
        CsvGrid(out, BenchmarkFieldGrid(Report), "benchmark");
    if (!Report.Summary.Groups.empty()) {
        // The separating line depends on what is already written, so the output does not begin
        // with an empty line when the first table is absent.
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

} // namespace report::format
