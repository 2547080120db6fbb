// rank: every selected entry against a baseline on the comparison's method, validated first,
// sorted by its Bench ratio with the range of ranks its interval allows (bench/Ranking.h).
#include "CliCommand.h"
#include "ComparisonOutput.h"
#include "ComparisonRun.h"
#include "Ranking.h"

namespace cli {

namespace {

// compare's rounds, workers and jobs (ComparisonRun.h); only the baseline, the validation and
// the precision asked differ (docs/ranking.md).
TComparisonOptions Options = [] {
    TComparisonOptions options;
    options.Baseline = "StrCopy_RTL_IA32";
    options.DefaultJobs = DefaultComparisonJobs;
    // A round holds the baseline and 3 others, so an entry takes a turn in 3 of every 76 rounds
    // over the catalogue: 1 % for every entry would take about 25 times compare's rounds. The
    // order is what rank is for; at 2 % two entries whose ratios differ by 4 % or more part.
    options.PrecisionPercent = 2;
    options.Command = "rank";
    return options;
}();
bool NoValidate = false;

bool ExecuteRank(TRun& Run) {
    Options.ValidationSuite = !NoValidate;
    const TRanking ranking = RunGatedComparison(Run, Options);
    return ReportRanking(Run, ranking, RankingBenchmarksJson(ranking),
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
                          "; validation uses as many, or every CPU",
                          " %: a round holds the baseline and 3 others, so over the catalogue "
                          "an entry takes a turn in 3 of 76 rounds; at 2 % entries whose ratios "
                          "differ by 4 % or more are told apart, and a fixed rank settles an "
                          "entry sooner"});
    Subcommand.add_flag("--no-validate", NoValidate,
                        "Skip the validation suite (the contract pass still runs); the output "
                        "then says that the ranking is not validated");
    Subcommand.add_flag("--iterations", Options.Iterations,
                        "json: also every short repeat as an iteration row (large)");
}

} // namespace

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
