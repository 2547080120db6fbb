// rank: every selected entry against a baseline on the comparison's method, validated first,
// sorted by its Bench ratio with the range of ranks its interval allows (bench/Ranking.h).
#include "bench/ComparisonOutput.h"
#include "bench/Ranking.h"
#include "cli/CliCommand.h"
#include "cli/ComparisonRun.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

// compare's rounds, workers and jobs (ComparisonRun.h); only the baseline, the validation and
// the precision asked differ (docs/ranking.md).
TComparisonOptions Options = [] {
    TComparisonOptions options;
    options.Baseline = "StrCopy_RTL_IA32";
    options.DefaultJobs = DefaultComparisonJobs;
    // Most entries settle by their rank, however wide; the precision settles the rest, whose
    // neighbours are as fast as they are. Over the catalogue 5 % ended within the cap with one
    // entry unsettled, 3 % reached the cap (docs/ranking.md, "The precision rank asks").
    options.PrecisionPercent = 5;
    options.Command = "rank";
    return options;
}();
bool NoValidate = false;

bool ExecuteRank(TRun& Run) {
    Options.ValidationSuite = !NoValidate;
    const TRanking ranking = RunGatedComparison(Run, Options);
    return ReportRanking(Run, ranking, RankingBenchmarkRows(ranking),
                         SplitFileLines(RankingText(ranking)), SplitFileLines(RankingCsv(ranking)),
                         Options.Command);
}

void CheckRank(const TCommonOptions&) {
    TakeJobsFromEnvironment(Options);
}

void AddRankOptions(CLI::App& Subcommand) {
    AddComparisonOptions(Subcommand, Options,
                         {"default StrCopy_RTL_IA32; added when the filter leaves it out",
                          "the measurement takes about 3 x entries x budget / jobs seconds, after "
                          "the validation",
                          ": the validation suite, then the contract pass",
                          " %: most entries settle by their rank long before; the precision "
                          "settles those whose neighbours are as fast as they are. Over the "
                          "catalogue, on 13 CPUs at load 15-25, 5 % settled all but 1 of 74 in "
                          "166 s, 3 % reached the cap with 2 unsettled"});
    Subcommand.add_flag("--no-validate", NoValidate,
                        "Skip the validation suite (the contract pass still runs); the output "
                        "then says that the ranking is not validated");
    Subcommand.add_flag("--iterations", Options.Iterations,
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
