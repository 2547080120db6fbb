// rank: every selected entry against a baseline on the comparison's method, validated first,
// sorted by its Bench ratio with the range of ranks its interval allows (bench/Ranking.h).
#include "CliCommand.h"
#include "ComparisonOutput.h"
#include "ComparisonRun.h"
#include "OptionValues.h"
#include "Ranking.h"

#include <cstdio>

namespace cli {

namespace {

// The defaults the study in perf/ranking settled on (docs/ranking.md).
constexpr double RankBudgetSeconds = 1.0;
constexpr int RankDefaultJobs = DefaultComparisonJobs;
constexpr int RankGroupSize = 3;
constexpr int RankWorkers = 64;

// CLI11 writes the parsed options straight into these variables, so their initial values are the
// defaults. CheckRank and ExecuteRank read them afterwards.
std::string Baseline = "StrCopy_RTL_IA32";
double BudgetSeconds = RankBudgetSeconds;
// 0 means that --jobs was not given; the option itself accepts 1 and up, so the two cannot be
// confused.
int Jobs = 0;
bool NoValidate = false;
bool Iterations = false;

// Passes the options to RunGatedComparison and renders the one ranking it returns as JSON records,
// text lines and CSV, whichever format was asked for. Returns false when at least one entry
// failed, and true for a ranking without entries.
bool ExecuteRank(TRun& Run) {
    Run.Report.ArrayName = "benchmarks";
    TComparisonOptions options;
    options.Baseline = Baseline;
    options.BudgetSeconds = BudgetSeconds;
    options.Jobs = Jobs;
    // Passed beside Jobs, which is still 0 here when neither --jobs nor MERIDIAN_JOBS gave a
    // number.
    options.DefaultJobs = RankDefaultJobs;
    options.GroupSize = RankGroupSize;
    options.Workers = RankWorkers;
    options.ValidationSuite = !NoValidate;
    options.Iterations = Iterations;
    options.Command = "rank";
    const TRanking ranking = RunGatedComparison(Run, options);
    // Each row crosses into the report's TJson through its serialised text, so the ranking's own
    // row type need not be TJson.
    for (const auto& row : RankingBenchmarksJson(ranking))
        Run.Report.Records.push_back(TJson::parse(row.dump()));
    Run.Report.TextLines = SplitLines(RankingText(ranking));
    Run.Report.Csv = SplitLines(RankingCsv(ranking));
    Run.Report.Context = ComparisonContext(ranking, "rank");
    bool all = true;
    for (const TRankedEntry& e : ranking.Entries)
        all &= !e.Failed;
    return all;
}

char BudgetText[16];

// A malformed MERIDIAN_JOBS is wrong usage, found before any work.
void CheckRank(const TCommonOptions&) {
    // An explicit --jobs wins, and the variable is then not even read, so a malformed one does no
    // harm. An unset variable returns 0 and leaves Jobs as it was.
    if (Jobs == 0)
        Jobs = static_cast<int>(WholeNumberFromEnvironment("MERIDIAN_JOBS", 1, MaxJobs));
}

void AddRankOptions(CLI::App& Subcommand) {
    // The help text takes its default from the constant, so the two cannot drift apart; 1.0 prints
    // as "1".
    std::snprintf(BudgetText, sizeof BudgetText, "%g", RankBudgetSeconds);
    Subcommand
        .add_option("--baseline", Baseline,
                    "The entry the others are compared with (default StrCopy_RTL_IA32; "
                    "added when the filter leaves it out)")
        ->option_text("NAME");
    // By the formula in this help text, 40 entries with a budget of 1 s on 4 jobs measure for
    // about 3 x 40 x 1 / 4 = 30 s.
    Subcommand
        .add_option("--budget", BudgetSeconds,
                    std::string("Seconds of turns per entry and sub-benchmark (default ") +
                        BudgetText +
                        "): the measurement takes about 3 x entries x budget / jobs seconds, "
                        "after the validation; a larger budget narrows the intervals")
        ->option_text("SECONDS")
        ->check(DecimalNumber(0.01, 3600.0));
    Subcommand
        .add_option("--jobs", Jobs,
                    "Worker processes that measure side by side, each pinned to a CPU of its own "
                    "(default: MERIDIAN_JOBS, else " +
                        std::to_string(RankDefaultJobs) +
                        "; never more than the CPUs); validation uses as many, or every CPU")
        ->option_text("N")
        ->check(WholeNumber(1, MaxJobs));
    Subcommand.add_flag("--no-validate", NoValidate,
                        "Skip the validation suite (the contract pass still runs); the output "
                        "then says that the ranking is not validated");
    Subcommand.add_flag("--iterations", Iterations,
                        "json: also every short repeat as an iteration row (large)");
}

} // namespace

// Unlike validate, rank has no result file pattern or run kind and does not set Streams: its
// report is filled only after the whole comparison has returned.
const TSubcommand RankSubcommand = {
    .Name = "rank",
    .Description =
        "Every entry against a baseline by interleaved short repeats, validated first, sorted by "
        "its Bench ratio (the sum of the three scores over the baseline's) with a 95 % interval "
        "and the range of ranks the intervals allow; entries that fail validation are listed "
        "Failed and not ranked. Exit code 3 when the baseline fails",
    .ResultFilePattern = nullptr,
    .RunKind = nullptr,
    .AddOptions = AddRankOptions,
    .Execute = ExecuteRank,
    .Check = CheckRank,
};

} // namespace cli
