// compare: the selected entries against a baseline, by interleaved short repeats (Comparison.h):
// per entry and sub-benchmark the time per call, the score, the ratio to the baseline with its
// 95 % interval and a verdict (same, faster, slower, unclear).
#include "bench/Comparison.h"
#include "bench/ComparisonOutput.h"
#include "bench/Ranking.h"
#include "cli/CliCommand.h"
#include "cli/ComparisonRun.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

// The three callbacks below share this object: parsing writes it, the check fills in the jobs and
// the execution reads it. The defaults are set here first because the help texts print them.
TComparisonOptions Options = [] {
    TComparisonOptions options;
    options.DefaultJobs = DefaultComparisonJobs;
    // With the suite off, no validators are planned and the ranking is reported as not validated.
    options.ValidationSuite = false;
    options.Command = "compare";
    return options;
}();

// The return value is false as soon as one entry failed, even though the report is still filled in
// for the others.
bool ExecuteCompare(TRun& Run) {
    const TRanking ranking = RunGatedComparison(Run, Options);
    std::vector<benchjson::TBenchmarkRow> rows = ComparisonBenchmarkRows(ranking.Comparison);
    TTextLines text = SplitFileLines(ComparisonText(ranking.Comparison));
    // Failed entries are appended after the measured ones, in ranking order, to the JSON rows and
    // the text; the CSV lines come from the comparison result alone.
    for (const TRankedEntry& e : ranking.Entries)
        if (e.Failed) {
            rows.push_back(FailedRow(e));
            text.push_back(FailedLine(e));
        }
    return ReportRanking(Run, ranking, rows, std::move(text),
                         SplitFileLines(ComparisonCsv(ranking.Comparison)), Options.Command);
}

// Has to run after parsing, since the environment counts only where --jobs left the number at
// zero.
void CheckCompare(const TCommonOptions&) {
    TakeJobsFromEnvironment(Options);
}

void AddCompareOptions(CLI::App& Subcommand) {
    AddComparisonOptions(
        Subcommand, Options,
        {"default: the first selected entry; a baseline the filter leaves out is added",
         "the comparison takes about 3 x entries x budget / jobs seconds", "",
         " %: the Bench interval's half-width asked of every entry"});
}

} // namespace

const TSubcommand CompareSubcommand = {
    .Name = "compare",
    .Description =
        "The entries against a baseline by interleaved short repeats: per sub-benchmark the time "
        "per call, the score, the ratio to the baseline with a 95 % interval and a verdict "
        "(same, faster, slower, unclear), and Bench (the sum of the scores) with its own ratio; "
        "every entry first passes the contract check and the pre-measurement pass; json is "
        "Google Benchmark's format with iterations and aggregates",
    .ResultFilePattern = nullptr,
    .RunKind = nullptr,
    .AddOptions = AddCompareOptions,
    .Execute = ExecuteCompare,
    .Check = CheckCompare,
};

} // namespace cli
