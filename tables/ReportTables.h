// The report's tables: one row per entry and one column group per machine (run), for the
// benchmark results and for the validation verdicts, and the summary across machines.
#pragma once

#include "bench/ComparisonStatistics.h"
#include "tables/ReportInput.h"

#include <optional>
#include <string>
#include <vector>

namespace report {

// The reference entry that result files' Bench is related to.
extern const char* const ReferenceEntryName;

struct TMachineColumn {
    std::string Label;   // CPU tag, "#2" ... when several runs share it
    TMachineResults Run; // a copy, so a table outlives the runs it was made from
    // Where the column pools several runs of one processor: the runs, numbered from 1 in the
    // cells' Outside; Run then holds the first run's machine texts without host and time.
    std::vector<TMachineResults> Pooled;
};

struct TBenchmarkCell {
    bool Present = false;
    bool Failed = false;           // no result: failed measurement, validation gate or contract
    bool ValidationFailed = false; // measured, but failed the machine's validation input
    bool ValidationPassed = false; // Passed in the machine's validation input
    bool OwnNotValidated = false;  // an own routine measured that no validation input passed
    std::string Message;           // why Failed or ValidationFailed, where the input says
    bool HasScores = false;        // Sub1..Sub3 known (result files, benchmark JSON)
    std::uint64_t Sub1 = 0, Sub2 = 0, Sub3 = 0;
    std::optional<std::uint64_t> Bench;              // summed in 64 bits
    int Rank = 0, RankLow = 0, RankHigh = 0;         // 0 for an entry that is not ranked
    std::optional<double> Relative;                  // Bench relative to the machine's baseline
    std::optional<double> RelativeLow, RelativeHigh; // its 95 % interval, where measured
    std::string Verdict;                             // against the baseline, where measured
    int Runs = 0;             // a pooled column: the runs whose ratios were pooled
    std::vector<int> Outside; // a pooled column: the runs whose interval excludes the pooled ratio
    bool Ranked() const { return Present && !Failed && !ValidationFailed; }
};

struct TBenchmarkRow {
    std::string Entry;
    std::vector<TBenchmarkCell> Cells; // one per machine
};

// What a machine's column knows about validation.
enum TValidationState {
    vsNotValidated, // no validation input for the machine
    vsValidated,    // a validation file of its tag or validate/rank JSON of its tag and host
};

struct TBenchmarkTable {
    std::vector<TMachineColumn> Machines;
    std::vector<TBenchmarkRow> Rows;
    // Per machine: the rows of its best entries (those no other entry beats: rank_low 1 where
    // there are intervals, else the smallest Bench), never a failed one.
    std::vector<std::vector<int>> Best;
    std::vector<TValidationState> Validation; // per machine
    std::vector<std::string> Baseline;        // per machine, "" when it has none
    std::vector<bool> Intervals;              // per machine: ratios with intervals
    // Runs of one CPU tag that were not pooled with the others (another program version or
    // JSON format), one warning per column group of such runs.
    std::vector<TReadWarning> Warnings;
};

struct TValidationCell {
    bool Present = false;
    bool Passed = false;
    std::string Message;
};

struct TValidationRow {
    std::string Entry;
    std::vector<TValidationCell> Cells;
};

struct TValidationTable {
    std::vector<TMachineColumn> Machines;
    std::vector<TValidationRow> Rows;
};

// Entries are listed in catalogue order, entries outside the catalogue (own routines) after them
// in the order they first occur. A machine that measured an entry more than once (the pane keeps
// earlier runs' lines) counts its best measurement; ranks are shared on equal Bench. Entries that
// failed in a validation input of the same machine (same CPU tag; same host where both name
// one) are marked ValidationFailed, get no rank and are never best. Only an entry that passed
// the machine's validation is best; a machine with no validation result at all has the fastest
// catalogue entry as its best, and an own routine that was not validated is never best.
//
// Unless PerRun, the rankings and comparisons of one CPU tag (same program version, JSON format
// and command) form one column: per entry its ratio and 95 % interval pooled from the runs by
// PoolRatios, the rank range from the pooled intervals. Runs without intervals keep a column
// each.
TBenchmarkTable MakeBenchmarkTable(const std::vector<TMachineResults>& Runs, bool PerRun = false);

// A random-effects pooling (DerSimonian-Laird) of several runs' ratios with their 95 %
// intervals. Each run's log ratio y has the standard error (ln High - ln Low) / (2 * 1.959964);
// with the weights w = 1/se^2, Q = sum w (y - yw)^2 around their weighted mean yw, the
// between-run variance tau^2 = max(0, (Q - (k - 1)) / (sum w - sum w^2 / sum w)); the pooled log
// ratio is the mean weighted by 1/(se^2 + tau^2), its standard error the root of the inverse
// of those weights' sum. A run given as a zero-width interval counts with the smallest standard
// error of the others; when all are zero-width the pooled ratio is their geometric mean and the
// interval spans the lowest to the highest ratio. Outside lists (from 0) the runs whose
// interval excludes the pooled ratio.
struct TPooledRatio {
    double Ratio = 1, Low = 1, High = 1;
    double Tau2 = 0;
    std::vector<int> Outside;
};
TPooledRatio PoolRatios(const std::vector<TRatioInterval>& Runs);
// An entry validated more than once on a machine counts as failed if any of its lines failed.
TValidationTable MakeValidationTable(const std::vector<TMachineResults>& Runs);

// Across machines: per entry the geometric mean of its ratio to the reference over the machines
// that measured it (a machine's several runs first combined by their own geometric mean).
struct TSummaryCell {
    int Machines = 0;
    double GeometricMean = 0, Lowest = 0, Highest = 0;
};
struct TSummaryRow {
    std::string Entry;
    std::vector<TSummaryCell> Cells;       // one per group
    std::vector<bool> ValidatedEverywhere; // per group: Passed on every machine of the group
};
struct TSummaryGroup {
    std::string Name; // the code target, or "all machines"
    int Machines = 0;
    std::vector<int> Recommended; // rows: the lowest mean among entries validated everywhere,
                                  // first, then those within 1 % of it
};
struct TSummaryTable {
    std::vector<TSummaryGroup> Groups;
    std::vector<TSummaryRow> Rows;
};
// Only ratios taken against the reference entry count; empty when no machine has them.
TSummaryTable MakeSummaryTable(const TBenchmarkTable& Table);

// The machine text of a column: its CPU text, and the time of the run when known.
std::string MachineDescription(const TMachineColumn& Column);

// The ratio as the tables write it, three decimals.
std::string RatioText(double Ratio);
// "0.912 (0.905–0.921)": the ratio and its 95 % interval.
std::string IntervalText(double Ratio, double Low, double High);
// "3", or "2–5" for a range of ranks.
std::string RankText(int Low, int High);

} // namespace report
