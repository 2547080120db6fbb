/*
 * Turns an evaluated comparison into benchmark rows, an aligned text table with notes, or CSV.
 * EvaluateComparison must have filled Outcomes and Bench before, since nothing is measured or
 * judged here. The text and the CSV draw their cells from the one table Columns, and BenchCells
 * fits each entry's Bench line into the same columns. Outcomes are expected entry by entry with
 * the sub-benchmarks in order within each, which is how the row indexes and the place of the Bench
 * row are found.
 */
#include "bench/ComparisonOutput.h"

#include "bench/CsvField.h"
#include "bench/Ranking.h"

#include <cstdio>
#include <sstream>

namespace {

// The name the rows of one entry and sub-benchmark have in common, such as "MyStrCopy/Sub2";
// Aggregate appends the statistic, giving "MyStrCopy/Sub2_median".
std::string RunName(const TComparisonResult& Result, const TEntryOutcome& Outcome) {
    return Result.Entries[static_cast<std::size_t>(Outcome.Entry)].Name + "/Sub" +
           std::to_string(Outcome.SubBenchmark);
}

// One statistic of an outcome as a row. Score, ratio, interval and verdict belong to the outcome
// and not to the statistic, so they are repeated unchanged on its mean, median, stddev and cv
// rows.
benchjson::TBenchmarkRow Aggregate(const TComparisonResult& Result, const TEntryOutcome& o,
                                   const char* AggregateName, double Value) {
    const std::string runName = RunName(Result, o);
    // Converted to a string so that the characters are compared and not the pointers.
    const bool cv = std::string(AggregateName) == "cv";
    benchjson::TBenchmarkRow row;
    row.Name = runName + "_" + AggregateName;
    row.RunName = runName;
    row.RunType = "aggregate";
    row.Repetitions = o.Times.size();
    row.Threads = 1;
    row.AggregateName = AggregateName;
    row.AggregateUnit = cv ? "percentage" : "time";
    row.Iterations = o.Times.size();
    // A single time is measured per turn, so the real and the CPU time carry the same figure.
    row.RealTime = Value;
    row.CpuTime = Value;
    row.TimeUnit = "ns";
    row.Score = o.Score;
    row.Ratio = o.Ratio.Ratio;
    row.RatioLow = o.Ratio.Low;
    row.RatioHigh = o.Ratio.High;
    row.Verdict = VerdictName(o.Verdict);
    row.Baseline = Result.Entries[static_cast<std::size_t>(Result.Baseline)].Name;
    row.Alignment = Result.Entries[static_cast<std::size_t>(o.Entry)].Alignment;
    return row;
}

std::string Fixed(double Value, int Decimals) {
    char buffer[64];
    // snprintf cuts the text at 63 characters and does not write past the buffer. Trailing zeros
    // stay, so 1.5 with 4 decimals is "1.5000" and the decimal points of a right-aligned column
    // line up.
    std::snprintf(buffer, sizeof buffer, "%.*f", Decimals, Value);
    return buffer;
}

} // namespace

std::vector<std::string> AlignedRows(const std::vector<std::vector<std::string>>& Table,
                                     bool (*RightAligned)(std::size_t Column,
                                                          std::size_t Columns)) {
    // Two passes: the widest cell of each column must be known before the first line can be
    // padded. Rows may differ in length; widths grows to the longest, and the new columns start at
    // 0.
    std::vector<std::size_t> widths;
    for (const auto& row : Table) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    std::vector<std::string> lines;
    for (const auto& row : Table) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Never negative, because the first pass made the width at least this cell's size. In
            // a column 5 wide, "ab" gets 3 spaces, before it when right-aligned and after it
            // otherwise.
            const std::string pad(widths[i] - row[i].size(), ' ');
            line += (i ? "  " : "") + (RightAligned(i, row.size()) ? pad + row[i] : row[i] + pad);
        }
        // A left-aligned or empty last cell would leave its padding at the end of the line.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Copies need both a run that places code and an entry whose code length is known. ComparisonText
// applies the opposite of this test when it lists the entries run in place, so the two must change
// together.
std::string PlacementName(const TComparisonResult& Result, int Entry) {
    return Result.CodePlaced && Result.Entries[static_cast<std::size_t>(Entry)].CodeLength > 0
               ? "copied"
               : "in place";
}

benchjson::TBenchmarkRow BenchRow(const TComparisonResult& Result, int Entry,
                                  const std::string& Placement) {
    // Entry must have an element in Bench; ComparisonBenchmarkRows checks this before it calls.
    const TBenchOutcome& b = Result.Bench[static_cast<std::size_t>(Entry)];
    const std::string runName = Result.Entries[static_cast<std::size_t>(Entry)].Name + "/Bench";
    benchjson::TBenchmarkRow row;
    row.Name = runName + "_median";
    row.RunName = runName;
    row.RunType = "aggregate";
    // Bench has no repeats of its own, so the number of worker processes stands here. The time
    // fields are left at their defaults, as the row carries a score and a ratio but no time per
    // call.
    row.Repetitions = static_cast<std::uint64_t>(Result.Workers);
    row.Threads = 1;
    row.AggregateName = "median";
    row.AggregateUnit = "time";
    row.Score = b.Score;
    row.Ratio = b.Ratio.Ratio;
    row.RatioLow = b.Ratio.Low;
    row.RatioHigh = b.Ratio.High;
    row.Verdict = VerdictName(b.Verdict);
    row.Baseline = Result.Entries[static_cast<std::size_t>(Result.Baseline)].Name;
    row.Placement = Placement;
    row.Alignment = Result.Entries[static_cast<std::size_t>(Entry)].Alignment;
    return row;
}

// For each outcome: its single times if Iterations is set, then four aggregates, and after an
// entry's last sub-benchmark its Bench row. An outcome without times still gets its aggregates.
std::vector<benchjson::TBenchmarkRow> ComparisonBenchmarkRows(const TComparisonResult& Result,
                                                              bool Iterations) {
    std::vector<benchjson::TBenchmarkRow> rows;
    for (std::size_t k = 0; k < Result.Outcomes.size(); ++k) {
        const TEntryOutcome& o = Result.Outcomes[k];
        const std::string runName = RunName(Result, o);
        // CallsPerRepeat counts from 0, sub-benchmarks from 1.
        const double calls = Result.CallsPerRepeat[o.SubBenchmark - 1];
        for (std::size_t i = 0; Iterations && i < o.Times.size(); ++i) {
            benchjson::TBenchmarkRow row;
            row.Name = runName;
            // With three sub-benchmarks per entry, outcome 7 belongs to family 2 as its instance
            // 1, that is, the third entry's Sub2.
            row.FamilyIndex = k / ComparisonSubBenchmarks;
            row.PerFamilyInstanceIndex = k % ComparisonSubBenchmarks;
            row.RunName = runName;
            row.RunType = "iteration";
            row.Repetitions = o.Times.size();
            row.RepetitionIndex = i;
            row.Threads = 1;
            row.Iterations = static_cast<std::uint64_t>(calls);
            row.RealTime = o.Times[i];
            row.CpuTime = o.Times[i];
            row.TimeUnit = "ns";
            rows.push_back(std::move(row));
        }
        rows.push_back(Aggregate(Result, o, "mean", o.Summary.Mean));
        // The time the score rests on, not Summary.Median. With the minimum estimator the
        // baseline's is its minimum, and an entry with pairs has the baseline's time multiplied by
        // its ratio: 10 ns at a ratio of 0.8 gives 8 ns, even if its own median is 8.3.
        rows.push_back(Aggregate(Result, o, "median", o.TimePerCall));
        rows.push_back(Aggregate(Result, o, "stddev", o.Summary.StdDev));
        rows.push_back(Aggregate(Result, o, "cv", o.Summary.Cv));
        // Waiting for the last sub-benchmark keeps an entry's rows together. The size test leaves
        // the row out when Bench has not been evaluated.
        if (o.SubBenchmark == ComparisonSubBenchmarks && Result.Bench.size() > std::size_t(o.Entry))
            rows.push_back(BenchRow(Result, o.Entry, PlacementName(Result, o.Entry)));
    }
    return rows;
}

namespace {

// A column's heading and the function that prints its cell. Cell is a plain function pointer, so
// the lambdas in Columns cannot capture anything and get all they need from the two arguments.
struct TColumn {
    const char* Header;
    std::string (*Cell)(const TComparisonResult&, const TEntryOutcome&);
};

// The columns both renderings share, in order.
const TColumn Columns[] = {
    {"entry", [](const TComparisonResult& r,
                 const TEntryOutcome& o) { return r.Entries[std::size_t(o.Entry)].Name; }},
    {"alignment",
     [](const TComparisonResult& r, const TEntryOutcome& o) {
         return std::string(1, r.Entries[std::size_t(o.Entry)].Alignment);
     }},
    {"sub", [](const TComparisonResult&,
               const TEntryOutcome& o) { return "Sub" + std::to_string(o.SubBenchmark); }},
    {"repeats", [](const TComparisonResult&,
                   const TEntryOutcome& o) { return std::to_string(o.Times.size()); }},
    {"ns_per_call",
     [](const TComparisonResult&, const TEntryOutcome& o) { return Fixed(o.TimePerCall, 4); }},
    {"min",
     [](const TComparisonResult&, const TEntryOutcome& o) { return Fixed(o.Summary.Minimum, 4); }},
    {"p10", [](const TComparisonResult&,
               const TEntryOutcome& o) { return Fixed(o.Summary.Percentile10, 4); }},
    {"median",
     [](const TComparisonResult&, const TEntryOutcome& o) { return Fixed(o.Summary.Median, 4); }},
    {"mad",
     [](const TComparisonResult&, const TEntryOutcome& o) { return Fixed(o.Summary.Mad, 4); }},
    {"stddev",
     [](const TComparisonResult&, const TEntryOutcome& o) { return Fixed(o.Summary.StdDev, 4); }},
    {"cv", [](const TComparisonResult&, const TEntryOutcome& o) { return Fixed(o.Summary.Cv, 4); }},
    {"score",
     [](const TComparisonResult&, const TEntryOutcome& o) { return std::to_string(o.Score); }},
    {"ratio",
     [](const TComparisonResult&, const TEntryOutcome& o) { return Fixed(o.Ratio.Ratio, 4); }},
    {"ratio_low",
     [](const TComparisonResult&, const TEntryOutcome& o) { return Fixed(o.Ratio.Low, 4); }},
    {"ratio_high",
     [](const TComparisonResult&, const TEntryOutcome& o) { return Fixed(o.Ratio.High, 4); }},
    {"verdict", [](const TComparisonResult&,
                   const TEntryOutcome& o) { return std::string(VerdictName(o.Verdict)); }},
};

// An entry's Bench line in the columns above: no repeats of its own, the summed score and its
// ratio.
std::vector<std::string> BenchCells(const TComparisonResult& Result, int Entry) {
    const TBenchOutcome& b = Result.Bench[static_cast<std::size_t>(Entry)];
    std::vector<std::string> cells;
    // Walking Columns yields exactly one cell for each, so the line keeps the table's width and a
    // new column appears here as a blank. Cells are chosen by heading text: a heading renamed in
    // Columns must be renamed below as well, or its Bench cell turns blank.
    for (const TColumn& c : Columns) {
        const std::string header = c.Header;
        if (header == "entry")
            cells.push_back(Result.Entries[std::size_t(Entry)].Name);
        else if (header == "alignment")
            cells.push_back(std::string(1, Result.Entries[std::size_t(Entry)].Alignment));
        else if (header == "sub")
            cells.push_back("Bench");
        else if (header == "score")
            cells.push_back(std::to_string(b.Score));
        else if (header == "ratio")
            cells.push_back(Fixed(b.Ratio.Ratio, 4));
        else if (header == "ratio_low")
            cells.push_back(Fixed(b.Ratio.Low, 4));
        else if (header == "ratio_high")
            cells.push_back(Fixed(b.Ratio.High, 4));
        else if (header == "verdict")
            cells.push_back(VerdictName(b.Verdict));
        else
            cells.push_back("");
    }
    return cells;
}

} // namespace

// The warning without a label or a final full stop, which ComparisonText adds around it; empty
// when every entry settled, so callers can test it for emptiness.
std::string UnsettledWarning(const TComparisonResult& Result) {
    if (!Result.AnyUnsettled())
        return "";
    std::string names;
    // The position in Unsettled is the entry's index in Entries.
    for (std::size_t e = 0; e < Result.Unsettled.size(); ++e)
        if (Result.Unsettled[e])
            names += (names.empty() ? "" : ", ") + Result.Entries[e].Name;
    std::ostringstream text;
    text << "unsettled when the measuring reached its cap (" << Result.MaxSeconds << " s, or "
         << Result.MaxLooks << " looks; it took " << Result.Looks
         << "), the Bench interval wider than +-" << Result.PrecisionPercent
         << " % and its rank not fixed: " << names << " (load average "
         << Fixed(Result.LoadAtCap, 2)
         << "); a quieter machine or a larger --max-time may settle them";
    return text.str();
}

std::string ComparisonText(const TComparisonResult& Result) {
    std::vector<std::vector<std::string>> table;
    // The headings are the table's first row, so they count towards the column widths like any
    // cell.
    table.emplace_back();
    for (const TColumn& c : Columns)
        table.back().push_back(c.Header);
    bool unclear = false;
    std::vector<int> noisy;
    for (const TEntryOutcome& o : Result.Outcomes) {
        table.emplace_back();
        for (const TColumn& c : Columns)
            table.back().push_back(c.Cell(Result, o));
        // Only the sub-benchmarks' verdicts are gathered; an unclear Bench verdict alone does not
        // bring the closing note.
        unclear = unclear || o.Verdict == TVerdict::Unclear;
        // Judge sets Noisy for the baseline's outcomes only, so each sub-benchmark enters this
        // list at most once.
        if (o.Noisy)
            noisy.push_back(o.SubBenchmark);
    }
    for (std::size_t e = 0; e < Result.Bench.size(); ++e)
        table.push_back(BenchCells(Result, static_cast<int>(e)));
    std::ostringstream out;
    // Names and words to the left, figures to the right.
    for (const std::string& line : AlignedRows(table, [](std::size_t Column, std::size_t Columns) {
             // Columns 0, 2 and the last hold the entry, the sub-benchmark and the verdict. These
             // are positions, so a column inserted before "sub" or after "verdict" shifts what is
             // left-aligned.
             return !(Column == 0 || Column == 2 || Column + 1 == Columns);
         }))
        out << line << '\n';
    // Tolerance is a fraction: 0.02 is printed as 2.0 %.
    out << "Ratios are entry / baseline ("
        << Result.Entries[static_cast<std::size_t>(Result.Baseline)].Name << ") with 95 % "
        << "intervals, " << RatioEstimatorName(Result.Estimator) << " over " << Result.Workers
        << " worker process(es); same = within +-" << Fixed(Result.Tolerance * 100, 1) << " %.\n";
    std::string inPlace;
    // Without placed code every entry is listed. Otherwise only those without a code length are,
    // and the sentence about random places appears only if none is left.
    for (const TComparisonEntry& e : Result.Entries)
        if (!Result.CodePlaced || e.CodeLength == 0)
            inPlace += (inPlace.empty() ? "" : ", ") + e.Name;
    if (inPlace.empty())
        out << "Each worker ran every entry from a copy of its code at one random place (address "
               "modulo 16 kept), on a stack at a random offset.\n";
    else
        out << "Ran where this program has them, not from copies at random places: " << inPlace
            << "; their ratios hold for this placement only.\n";
    for (int sub : noisy)
        out << "Warning: the machine is noisy on Sub" << sub << " (the baseline's repeats spread "
            << "beyond " << Fixed(Result.NoiseLimit * 100, 1)
            << " % within a worker process); intervals are wider.\n";
    // Busy judges a sub-benchmark by its turns as a whole, whereas the noise warning above rests
    // on the baseline's spread within workers. One can appear without the other.
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        if (Result.Busy(sub))
            out << "Warning: the machine is busy on Sub" << sub << " ("
                << Fixed(Result.DisturbedShare[sub - 1] * 100, 0)
                << " % of the turns were switched out or moved); the ratio of different routines "
                   "can change with the load.\n";
    if (const std::string text = UnsettledWarning(Result); !text.empty())
        out << "Warning: " << text << ".\n";
    if (unclear)
        out << "Unclear verdicts: the interval reaches across the +-"
            << Fixed(Result.Tolerance * 100, 1) << " % band; a larger budget may decide them.\n";
    return out.str();
}

// One line per outcome, then one per entry for Bench, all with the fields of Columns plus baseline
// and noisy, so a reader can tell the two kinds apart by "Bench" in the sub field.
std::string ComparisonCsv(const TComparisonResult& Result) {
    std::ostringstream out;
    for (std::size_t i = 0; i < std::size(Columns); ++i)
        out << (i ? "," : "") << Columns[i].Header;
    out << ",baseline,noisy\n";
    // Quoted once, as the same field ends up on every line. Names can hold a comma, which unquoted
    // would shift the fields after it.
    const std::string baseline =
        QuoteCsvField(Result.Entries[static_cast<std::size_t>(Result.Baseline)].Name);
    for (const TEntryOutcome& o : Result.Outcomes) {
        for (std::size_t i = 0; i < std::size(Columns); ++i)
            out << (i ? "," : "") << QuoteCsvField(Columns[i].Cell(Result, o));
        out << ',' << baseline << ',' << (o.Noisy ? "yes" : "no") << '\n';
    }
    for (std::size_t e = 0; e < Result.Bench.size(); ++e) {
        const std::vector<std::string> cells = BenchCells(Result, static_cast<int>(e));
        for (std::size_t i = 0; i < cells.size(); ++i)
            out << (i ? "," : "") << QuoteCsvField(cells[i]);
        // Noise is judged per sub-benchmark and TBenchOutcome is given no such mark, so the field
        // is a constant that keeps the number of fields equal.
        out << ',' << baseline << ",no\n";
    }
    return out.str();
}
