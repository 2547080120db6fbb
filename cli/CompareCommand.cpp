// compare: the selected entries against a baseline, by interleaved short repeats (Comparison.h):
// per entry and sub-benchmark the time per call, the score, the ratio to the baseline with its
// 95 % interval and a verdict (same, faster, slower, unclear).
#include "CliCommand.h"
#include "Comparison.h"
#include "ComparisonOutput.h"
#include "ComparisonRun.h"
#include "OptionValues.h"
#include "Ranking.h"

#include <cstdio>

namespace cli {

namespace {

// CLI11 writes these variables while it parses, CheckCompare may fill in Jobs, and ExecuteCompare
// reads them afterwards.
std::string BaselineName;
double BudgetSeconds = TComparisonRequest().BudgetSeconds;
// 0 stands for a missing --jobs; the option itself accepts only values from 1.
int Jobs = 0;

// Passes the options to RunGatedComparison and fills each form of the report from the one ranking
// it returns, so text, CSV and JSON rest on the same measurements.
bool ExecuteCompare(TRun& Run) {
    Run.Report.ArrayName = "benchmarks";
    TComparisonOptions options;
    options.Baseline = BaselineName;
    options.BudgetSeconds = BudgetSeconds;
    options.Jobs = Jobs;
    options.DefaultJobs = DefaultComparisonJobs;
    options.Workers = TComparisonRequest().Workers;
    options.ValidationSuite = false;
    options.Command = "compare";
    const TRanking ranking = RunGatedComparison(Run, options);
    // Writing each row as text and parsing it again turns it into a TJson, whatever JSON type the
    // comparison uses.
    for (const auto& row : ComparisonBenchmarksJson(ranking.Comparison))
        Run.Report.Records.push_back(TJson::parse(row.dump()));
    bool all = true;
    TTextLines failed;
    // Failed entries follow the comparison's own rows in the records and in the text. One of them
    // is enough to make the result false, which Execute turns into exit code 1.
    for (const TRankedEntry& e : ranking.Entries)
        if (e.Failed) {
            all = false;
            Run.Report.Records.push_back(TJson::parse(FailedRow(e).dump()));
            failed.push_back(FailedLine(e));
        }
    Run.Report.TextLines = SplitLines(ComparisonText(ranking.Comparison));
    Run.Report.TextLines.insert(Run.Report.TextLines.end(), failed.begin(), failed.end());
    // Filled here because the records are not one line per entry; FormatReport derives the CSV
    // from the records only when this is empty.
    Run.Report.Csv = SplitLines(ComparisonCsv(ranking.Comparison));
    Run.Report.Context = ComparisonContext(ranking, "compare");
    return all;
}

std::string DefaultBudgetText() {
    char text[32];
    // %g drops trailing zeros, so 2.0 would show as 2 and 0.5 as 0.5.
    std::snprintf(text, sizeof text, "%g", TComparisonRequest().BudgetSeconds);
    return text;
}

// A malformed MERIDIAN_JOBS is wrong usage, found before any work.
void CheckCompare(const TCommonOptions&) {
    // Runs after parsing, so --jobs wins and the environment variable is not even read when the
    // option is given.
    if (Jobs == 0)
        Jobs = static_cast<int>(WholeNumberFromEnvironment("MERIDIAN_JOBS", 1, MaxJobs));
}

// An option that is not given leaves its variable at the initial value; the checks reject values
// outside the ranges during parsing, before CheckCompare runs.
void AddCompareOptions(CLI::App& Subcommand) {
    Subcommand
        .add_option("--baseline", BaselineName,
                    "The entry the others are compared with (default: the first selected "
                    "entry; a baseline the filter leaves out is added)")
        ->option_text("NAME");
    Subcommand
        .add_option("--budget", BudgetSeconds,
                    "Seconds of turns per entry and sub-benchmark (default " + DefaultBudgetText() +
                        "): the comparison takes about 3 x entries x budget / jobs seconds; a "
                        "larger budget narrows the intervals")
        ->option_text("SECONDS")
        ->check(DecimalNumber(0.01, 3600.0));
    Subcommand
        .add_option("--jobs", Jobs,
                    "Worker processes that measure side by side, each pinned to a CPU of its own "
                    "(default: MERIDIAN_JOBS, else " +
                        std::to_string(DefaultComparisonJobs) + "; never more than the CPUs)")
        ->option_text("N")
        ->check(WholeNumber(1, MaxJobs));
}

} // namespace

// Streams keeps its default of false, so the output is written in one piece at the end. The null
// ResultFilePattern keeps --result-files from being offered, and RunKind is then not used.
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
