#include "ComparisonRun.h"

#include "BenchmarkData.h"
#include "ComparisonGate.h"
#include "ComparisonStopping.h"
#include "ComparisonTurns.h"
#include "EntrySelection.h"
#include "EntryValidation.h"
#include "ForkedWorkers.h"
#include "OptionValues.h"
#include "OwnRoutines.h"
#include "ParallelValidation.h"
#include "Progress.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace cli {

int EntryNamed(const std::string& Name, const char* Option) {
    for (int i = 0; i < EntryCount(); ++i)
        if (EntryName(i) == Name)
            return i;
    throw EUsageError(std::string(Option) + " " + Name + ": no such entry");
}

namespace {

double Batches(int Count, int SideBySide) {
    return Count <= 0 ? 0 : std::ceil(double(Count) / std::max(SideBySide, 1));
}

} // namespace

TRunEstimate EstimateRun(const TRunShape& Shape) {
    TRunEstimate estimate;
    if (Shape.Validators > 0)
        estimate.Validation = Batches(Shape.Entries, Shape.Validators) * ValidationSecondsPerEntry;
    estimate.Checks = Batches(Shape.Entries, Shape.Checkers) * CheckSecondsPerEntry;
    const int workers = std::max(Shape.Workers, 1);
    const int jobs = std::min(std::max(Shape.Jobs, 1), workers);
    estimate.Starts = workers == 1 ? 0 : Batches(workers, jobs) * WorkerStartSeconds;
    // A round: every entry, or the baseline and a group dealt from the others.
    const int others = std::max(Shape.Entries - 1, 0);
    const bool dealt = Shape.GroupSize > 0 && Shape.GroupSize < others;
    const int perRound = dealt ? Shape.GroupSize + 1 : Shape.Entries;
    const int deal = dealt ? (others + Shape.GroupSize - 1) / Shape.GroupSize : 1;
    const double leastRounds = std::max(MinimumRounds, deal);
    const double repeat = TComparisonRequest().RepeatMilliseconds * 1e-3;
    const double share = Shape.BudgetSeconds * Shape.Entries / workers;
    const double perWorker = std::max(share, leastRounds * perRound * repeat);
    estimate.Measuring = ComparisonSubBenchmarks * perWorker * Batches(workers, jobs);
    return estimate;
}

namespace {

void Fail(TRankedEntry& Entry, int Test, const std::string& Check, const std::string& Message) {
    Entry.Failed = true;
    Entry.FailingTest = Test;
    Entry.FailingCheck = Check;
    Entry.Message = Message;
}

std::string FailureOf(const TRankedEntry& Entry) {
    return Entry.FailingTest > 0
               ? "validation test " + std::to_string(Entry.FailingTest) + ": " + Entry.Message
               : Entry.FailingCheck + ": " + Entry.Message;
}

// The entries at Positions (of the ranking; 0 is the baseline) as not judged: the run ends,
// incomplete, and says why and to run it again.
[[noreturn]] void RaiseNotJudged(const TRanking& Ranking, const std::vector<int>& Positions,
                                 const std::string& Why) {
    std::string names;
    for (int k : Positions)
        names += (names.empty() ? "" : ", ") + Ranking.Entries[static_cast<std::size_t>(k)].Name +
                 (k == 0 ? " (the baseline)" : "");
    throw std::runtime_error("not judged: " + names + " (" + Why +
                             "): the run is incomplete; run it again");
}

} // namespace

TRanking RunGatedComparison(TRun& Run, const TComparisonOptions& Options) {
    // The entries, the baseline first: the one named (added when the filter left it out), else
    // the first selected.
    std::vector<int> indices = Run.Entries;
    if (!Options.Baseline.empty()) {
        const int baseline = EntryNamed(Options.Baseline, "--baseline");
        indices.erase(std::remove(indices.begin(), indices.end(), baseline), indices.end());
        indices.insert(indices.begin(), baseline);
    }
    const int jobs = MeasuringJobs(Options.Jobs, Options.DefaultJobs);
    const int count = static_cast<int>(indices.size());
    const unsigned validators = ValidationJobs(static_cast<unsigned>(count),
                                               Options.Jobs > 0 ? unsigned(Options.Jobs) : 0u);
    const int checkers = static_cast<int>(AffinityCpus().size());
    TRunShape shape;
    shape.Entries = count;
    shape.BudgetSeconds = Options.BudgetSeconds;
    shape.Jobs = jobs;
    shape.Workers = Options.Workers;
    shape.GroupSize = Options.GroupSize;
    shape.Validators = Options.ValidationSuite ? static_cast<int>(std::max(validators, 1u)) : 0;
    shape.Checkers = checkers;
    const TRunEstimate estimate = EstimateRun(shape);
    const std::string validating =
        Options.ValidationSuite ? FormatDuration(estimate.Validation) + " validating, " : "";
    const bool toPrecision = !Options.BudgetGiven;
    char plan[400];
    if (toPrecision)
        std::snprintf(
            plan, sizeof plan,
            "meridian_cli: %s: %d entries, %s%s checking, then measuring in stages of "
            "%d workers a batch until each Bench interval is within +-%g %% or fixes its rank, "
            "at most %s",
            Options.Command, count, validating.c_str(), FormatDuration(estimate.Checks).c_str(),
            std::min(jobs, Options.Workers), Options.PrecisionPercent,
            FormatDuration(Options.MaxSeconds).c_str());
    else
        std::snprintf(plan, sizeof plan,
                      "meridian_cli: %s: %d entries, about %s in all (%s%s checking, %s starting "
                      "%d workers, %s measuring: 3 x %d entries x %g s budget / %d jobs)",
                      Options.Command, count, FormatDuration(estimate.Total()).c_str(),
                      validating.c_str(), FormatDuration(estimate.Checks).c_str(),
                      FormatDuration(estimate.Starts).c_str(), Options.Workers,
                      FormatDuration(estimate.Measuring).c_str(), count, Options.BudgetSeconds,
                      jobs);
    Run.Progress.Note(plan);

    TRanking ranking;
    ranking.Validated = Options.ValidationSuite;
    ranking.Iterations = Options.Iterations;
    for (int index : indices) {
        TRankedEntry e;
        e.Name = EntryName(index);
        e.Alignment = EntryAlignmentDigit(index);
        ranking.Entries.push_back(e);
    }

    // 1. The validation suite, in worker processes of this program, as validate runs it.
    if (Options.ValidationSuite) {
        Run.Progress.Start(count);
        int number = 0;
        std::vector<int> position(static_cast<std::size_t>(EntryCount()), -1);
        for (int k = 0; k < count; ++k)
            position[static_cast<std::size_t>(indices[static_cast<std::size_t>(k)])] = k;
        std::vector<int> notJudged;
        ValidateInOwnWorkers(indices, std::max(validators, 1u), [&](const TWorkerVerdict& Verdict) {
            Run.Progress.Entry(++number, "validating " + EntryName(Verdict.Index));
            const int k = position[static_cast<std::size_t>(Verdict.Index)];
            if (Verdict.NotJudged)
                notJudged.push_back(k);
            else if (!Verdict.Passed)
                Fail(ranking.Entries[static_cast<std::size_t>(k)], Verdict.FailedTest, "validation",
                     Verdict.Message);
        });
        Run.Progress.Finish();
        // An entry without a verdict can be neither ranked nor left out as Failed.
        if (!notJudged.empty()) {
            std::sort(notJudged.begin(), notJudged.end());
            RaiseNotJudged(ranking, notJudged,
                           "their validation workers were ended by a signal from outside, twice");
        }
    }

    // 2. The contract check's first violation and the pre-measurement pass with its copies
    // checked, and where each entry may run.
    TBenchmarkDataScope data;
    std::vector<TComparisonEntry> entries;
    std::vector<bool> own;
    for (int index : indices) {
        TComparisonEntry entry = ComparisonEntryOf(index);
        if (IsOwnRoutine(index))
            entry.CodeLength = EntryCodeLength(index);
        entries.push_back(entry);
        own.push_back(IsOwnRoutine(index));
    }
    {
        std::vector<TComparisonEntry> toCheck;
        std::vector<bool> ownToCheck;
        std::vector<int> at;
        for (int k = 0; k < count; ++k)
            if (!ranking.Entries[static_cast<std::size_t>(k)].Failed) {
                toCheck.push_back(entries[static_cast<std::size_t>(k)]);
                ownToCheck.push_back(own[static_cast<std::size_t>(k)]);
                at.push_back(k);
            }
        const std::vector<TEntryCheck> checks = CheckBeforeMeasuring(toCheck, ownToCheck, checkers);
        std::vector<int> notJudged;
        for (std::size_t i = 0; i < checks.size(); ++i)
            if (checks[i].NotJudged)
                notJudged.push_back(at[i]);
        if (!notJudged.empty())
            RaiseNotJudged(ranking, notJudged,
                           "their checking workers were ended by a signal from outside, twice");
        for (std::size_t i = 0; i < checks.size(); ++i) {
            TRankedEntry& e = ranking.Entries[static_cast<std::size_t>(at[i])];
            TComparisonEntry& entry = entries[static_cast<std::size_t>(at[i])];
            if (!checks[i].Passed) {
                Fail(e, 0, checks[i].Check, checks[i].Message);
                continue;
            }
            e.Copied = checks[i].Copied;
            e.InPlaceReason = checks[i].InPlaceReason;
            if (!e.Copied)
                entry.CodeLength = 0;
        }
    }

    // 3. The measurement of the entries that passed; one that faults is Failed and the rest are
    // measured again without it, on the same seed.
    const std::uint64_t seed = Options.SeedGiven ? Options.Seed : std::random_device()();
    while (true) {
        if (ranking.Entries[0].Failed)
            throw std::runtime_error("the baseline " + ranking.Entries[0].Name + " failed (" +
                                     FailureOf(ranking.Entries[0]) + "): no ratio can be given");
        TComparisonRequest request;
        std::vector<int> measured;
        for (int k = 0; k < count; ++k)
            if (!ranking.Entries[static_cast<std::size_t>(k)].Failed) {
                request.Entries.push_back(entries[static_cast<std::size_t>(k)]);
                measured.push_back(k);
            }
        request.Baseline = 0;
        request.BudgetSeconds = Options.BudgetSeconds;
        if (toPrecision) {
            request.PrecisionPercent = Options.PrecisionPercent;
            request.MaxSeconds = Options.MaxSeconds;
        }
        request.Workers = Options.Workers;
        request.Jobs = jobs;
        request.GroupSize = Options.GroupSize;
        request.Seed = seed;
        Run.Progress.Start(toPrecision ? MaxLooks : request.Workers);
        request.Progress = [&](const TComparisonProgress& P) {
            if (toPrecision)
                Run.Progress.Entry(P.Worker, "stage " + std::to_string(P.Worker) + " (at most " +
                                                 std::to_string(P.Workers) + ")");
            else
                Run.Progress.Entry(P.Worker, "worker " + std::to_string(P.Worker) + " of " +
                                                 std::to_string(P.Workers) + " done");
        };
        try {
            ranking.Comparison = RunComparison(request);
        } catch (const EComparisonNotJudged& Incomplete) {
            Run.Progress.Finish();
            std::vector<int> notJudged;
            for (int m : Incomplete.Entries)
                if (m >= 0 && m < static_cast<int>(measured.size()))
                    notJudged.push_back(measured[static_cast<std::size_t>(m)]);
            std::string why = Incomplete.what();
            if (!why.empty())
                why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
            RaiseNotJudged(ranking, notJudged, why);
        } catch (const EComparisonFailure& Failure) {
            Run.Progress.Finish();
            const std::string message = Failure.what();
            bool named = false;
            if (Failure.Entry >= 0 && Failure.Entry < static_cast<int>(measured.size())) {
                TRankedEntry& e =
                    ranking.Entries[static_cast<std::size_t>(measured[std::size_t(Failure.Entry)])];
                Fail(e, 0, "measurement",
                     message.rfind(e.Name + ": ", 0) == 0 ? message.substr(e.Name.size() + 2)
                                                          : message);
                continue;
            }
            for (int k : measured) {
                TRankedEntry& e = ranking.Entries[static_cast<std::size_t>(k)];
                if (message.rfind(e.Name + ": ", 0) == 0) {
                    Fail(e, 0, "measurement", message.substr(e.Name.size() + 2));
                    named = true;
                    break;
                }
            }
            if (!named)
                throw;
            continue;
        }
        Run.Progress.Finish();
        for (std::size_t m = 0; m < measured.size(); ++m)
            ranking.Entries[static_cast<std::size_t>(measured[m])].Measured = static_cast<int>(m);
        break;
    }
    RankEntries(ranking);
    return ranking;
}

void AddComparisonOptions(CLI::App& Subcommand, TComparisonOptions& Options,
                          const TComparisonOptionTexts& Texts) {
    char budget[32];
    std::snprintf(budget, sizeof budget, "%g", Options.BudgetSeconds);
    Subcommand
        .add_option("--baseline", Options.Baseline,
                    std::string("The entry the others are compared with (") +
                        Texts.BaselineDefault + ")")
        ->option_text("NAME");
    Subcommand
        .add_option_function<double>(
            "--budget",
            [&Options](const double& Seconds) {
                Options.BudgetSeconds = Seconds;
                Options.BudgetGiven = true;
            },
            std::string("A fixed budget instead of --precision: seconds of turns per entry and "
                        "sub-benchmark, e.g. ") +
                budget + ": " + Texts.BudgetCovers +
                "; a larger budget narrows the intervals. Given, it overrides --precision and "
                "--max-time")
        ->option_text("SECONDS")
        ->check(DecimalNumber(0.01, 3600.0));
    char precision[32];
    std::snprintf(precision, sizeof precision, "%g", Options.PrecisionPercent);
    Subcommand
        .add_option("--precision", Options.PrecisionPercent,
                    std::string("Measure until each entry's Bench interval is within +-P % of its "
                                "ratio (its half-width, relative), or overlaps no other entry's "
                                "(default ") +
                        precision + Texts.PrecisionReason +
                        "). The rounds are taken in stages: stage s is s batches of --jobs fresh "
                        "workers, each taking " +
                        std::to_string(StageRounds) +
                        " rounds per sub-benchmark (or one whole deal of the entries left, when "
                        "longer); after "
                        "each stage the intervals are computed again, and from look " +
                        std::to_string(LeastLooks) +
                        " on an entry that meets the precision or whose rank is fixed takes no "
                        "more rounds (the baseline takes rounds while any entry does). Each of "
                        "the at most " +
                        std::to_string(MaxLooks) +
                        " looks judges at the 99.75 % level (5 % shared among the looks), so "
                        "the 95 % intervals reported are narrower than P. Ignored when --budget "
                        "is given")
        ->option_text("P")
        ->check(DecimalNumber(0.01, 100.0));
    Subcommand
        .add_option("--max-time", Options.MaxSeconds,
                    "The cap on measuring to --precision, in seconds (default " +
                        std::to_string(static_cast<int>(DefaultMaxSeconds)) +
                        "): the look after which it has passed, or the " +
                        std::to_string(MaxLooks) +
                        "th look, ends the run; an entry not settled then gets the verdict "
                        "\"unsettled\" and a warning naming the load. Ignored when --budget is "
                        "given")
        ->option_text("SECONDS")
        ->check(DecimalNumber(1.0, 86400.0));
    Subcommand
        .add_option("--jobs", Options.Jobs,
                    "Worker processes that measure side by side, each pinned to a CPU of its own "
                    "(default: MERIDIAN_JOBS, else " +
                        std::to_string(Options.DefaultJobs) + "; never more than the CPUs)" +
                        Texts.JobsTail)
        ->option_text("N")
        ->check(WholeNumber(1, MaxJobs));
    Subcommand
        .add_option("--workers", Options.Workers,
                    "Worker processes the turns are shared among, each placing the code and its "
                    "stack afresh (default " +
                        std::to_string(Options.Workers) +
                        "); fewer start sooner but sample fewer code placements and stack "
                        "offsets, so an interval can miss what placement does to a routine")
        ->option_text("N")
        ->check(WholeNumber(1, MaxWorkers));
    // Not in the help: the studies in perf/compare run the rounds both ways through one command
    // (0: every entry in every round), which no user needs.
    Subcommand.add_option("--round-size", Options.GroupSize)
        ->check(WholeNumber(0, MaxWorkers))
        ->group("");
    Subcommand
        .add_option_function<std::uint32_t>(
            "--seed",
            [&Options](const std::uint32_t& Seed) {
                Options.Seed = Seed;
                Options.SeedGiven = true;
            },
            "The seed of every random choice: how the rounds are dealt and ordered, where each "
            "worker places the code and its stack, the bootstrap's resamples (default: a fresh "
            "one each run; the JSON context's seed says which). The same seed repeats those "
            "choices, not the machine's timing: the passes a repeat takes, the times themselves, "
            "which turns are disturbed and how many rounds the budget holds still differ, and so "
            "do the figures")
        ->option_text("N")
        ->check(WholeNumber(0, MaxSeed));
}

void TakeJobsFromEnvironment(TComparisonOptions& Options) {
    if (Options.Jobs == 0)
        Options.Jobs = static_cast<int>(JobsFromEnvironmentOrUsageError());
}

bool ReportRanking(TRun& Run, const TRanking& Ranking, const nlohmann::json& Rows,
                   TTextLines TextLines, TTextLines CsvLines, const char* Command) {
    Run.Report.ArrayName = "benchmarks";
    // The rows as they are, in their own key order: a conversion, no second rendering.
    for (const nlohmann::json& row : Rows)
        Run.Report.Records.emplace_back(row);
    Run.Report.TextLines = std::move(TextLines);
    Run.Report.Csv = std::move(CsvLines);
    Run.Report.Context = ComparisonContext(Ranking, Command);
    bool all = true;
    for (const TRankedEntry& e : Ranking.Entries)
        all &= !e.Failed;
    return all;
}

TJson ComparisonContext(const TRanking& Ranking, const char* Command) {
    TJson context;
    context["meridian_command"] = Command;
    context["format_version"] = 1;
    context["seed"] = Ranking.Comparison.Seed;
    // A run to a precision: what was asked and how many looks it took; null for a fixed budget.
    const TComparisonResult& result = Ranking.Comparison;
    const bool toPrecision = result.PrecisionPercent > 0;
    context["precision"] = toPrecision ? TJson(result.PrecisionPercent) : TJson();
    context["max_time"] = toPrecision ? TJson(result.MaxSeconds) : TJson();
    context["looks"] = toPrecision ? TJson(result.Looks) : TJson();
    double load[3] = {0, 0, 0};
    const int got = ::getloadavg(load, 3);
    TJson loads = TJson::array();
    for (int i = 0; i < std::max(got, 0); ++i)
        loads.push_back(load[i]);
    context["load_avg"] = loads;
    context["validated"] = Ranking.Validated;
    context["warnings"] = TJson(RankingWarnings(Ranking));
    return context;
}

} // namespace cli
