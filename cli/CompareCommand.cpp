// compare: the selected entries against a baseline, by interleaved short repeats (Comparison.h):
// per entry and sub-benchmark the time per call, the score, the ratio to the baseline with its
// 95 % interval and a verdict (same, faster, slower, unclear).
#include "BenchmarkData.h"
#include "CliCommand.h"
#include "Comparison.h"
#include "ComparisonOutput.h"
#include "EntrySelection.h"
#include "OptionValues.h"
#include "OwnRoutines.h"
#include "Progress.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

std::string BaselineName;
double BudgetSeconds = TComparisonRequest().BudgetSeconds;

// The entries in the order they are shown, the baseline first: the one named by --baseline
// (added when the filter left it out), else the first selected entry.
std::vector<int> ComparedEntries(const std::vector<int>& Selected) {
    std::vector<int> entries = Selected;
    if (BaselineName.empty())
        return entries;
    int baseline = -1;
    for (int i = 0; i < EntryCount(); ++i)
        if (EntryName(i) == BaselineName)
            baseline = i;
    if (baseline < 0)
        throw EUsageError("--baseline " + BaselineName + ": no such entry");
    entries.erase(std::remove(entries.begin(), entries.end(), baseline), entries.end());
    entries.insert(entries.begin(), baseline);
    return entries;
}

bool ExecuteCompare(TRun& Run) {
    Run.Report.ArrayName = "benchmarks";
    const std::vector<int> entries = ComparedEntries(Run.Entries);
    TComparisonRequest request;
    for (int index : entries)
        request.Entries.push_back(ComparisonEntryOf(index));
    request.Baseline = 0;
    request.BudgetSeconds = BudgetSeconds;
    request.Seed = std::random_device()();
    Run.Progress.Start(request.Workers);
    request.Progress = [&](const TComparisonProgress& P) {
        Run.Progress.Entry(P.Worker, "worker " + std::to_string(P.Worker) + " of " +
                                         std::to_string(P.Workers));
    };

    TBenchmarkDataScope data;
    TComparisonResult result;
    try {
        result = RunComparison(request);
    } catch (const EComparisonFailure& e) {
        // A candidate that faults fails the run; there is nothing to compare.
        Run.Progress.Finish();
        std::fprintf(stderr, "meridian_cli: compare: %s\n", e.what());
        return false;
    }
    for (const auto& row : ComparisonBenchmarksJson(result))
        Run.Report.Records.push_back(TJson::parse(row.dump()));
    Run.Report.TextLines = SplitLines(ComparisonText(result));
    Run.Report.Csv = SplitLines(ComparisonCsv(result));
    return true;
}

std::string DefaultBudgetText() {
    char text[32];
    std::snprintf(text, sizeof text, "%g", TComparisonRequest().BudgetSeconds);
    return text;
}

void AddCompareOptions(CLI::App& Subcommand) {
    Subcommand.add_option("--baseline", BaselineName,
                          "The entry the others are compared with (default: the first selected "
                          "entry; a baseline the filter leaves out is added)")
        ->option_text("NAME");
    Subcommand
        .add_option("--budget", BudgetSeconds,
                    "Seconds of turns per entry and sub-benchmark (default " +
                        DefaultBudgetText() +
                        "): the comparison takes about 3 x entries x budget seconds; a larger "
                        "budget narrows the intervals")
        ->option_text("SECONDS")
        ->check(DecimalNumber(0.01, 3600.0));
}

} // namespace

const TSubcommand CompareSubcommand = {
    .Name = "compare",
    .Description =
        "The entries against a baseline by interleaved short repeats: per sub-benchmark the time "
        "per call, the score, the ratio to the baseline with a 95 % interval and a verdict "
        "(same, faster, slower, unclear); json is Google Benchmark's format with iterations and "
        "aggregates",
    .ResultFilePattern = nullptr,
    .RunKind = nullptr,
    .AddOptions = AddCompareOptions,
    .Execute = ExecuteCompare,
};
