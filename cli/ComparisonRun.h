// What compare and rank share: the entries against a baseline through the validation gate and
// the comparison engine (bench/ComparisonGate.h, bench/Comparison.h, bench/Ranking.h).
#pragma once

#include "CliCommand.h"
#include "Ranking.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Measuring workers side by side when neither --jobs nor MERIDIAN_JOBS says otherwise: what the
// study in perf/ranking found to keep the ratios on a shared 15-CPU machine (docs/ranking.md).
constexpr int DefaultComparisonJobs = 8;
// Upper bound of --workers.
constexpr unsigned MaxWorkers = 4096;
// The entries beside the baseline in one round, for compare and rank alike: a round stays four
// short repeats long however many entries a request holds, so what runs beside and before an
// entry's turn is the same whether it is compared with one other entry or ranked among the
// catalogue (docs/comparison.md, "One design for compare and rank").
constexpr int DefaultGroupSize = 3;
// --workers when not given, for compare and rank alike: the processes a fixed budget is shared
// among (a run to a precision takes its workers in stages instead, min(workers, jobs) a batch).
// Every worker takes at least a whole deal of rounds, so more workers make a short budget long.
constexpr int DefaultWorkers = 64;
// --max-time when not given, for compare and rank alike.
constexpr double DefaultMaxSeconds = 300;
// Upper bound of --seed.
constexpr unsigned long MaxSeed = 4294967295UL;

struct TComparisonOptions {
    std::string Baseline;     // empty: the first selected entry
    double BudgetSeconds = 1; // per entry and sub-benchmark
    // --budget given: a fixed budget, whatever --precision says.
    bool BudgetGiven = false;
    // The Bench interval's half-width asked, % of the ratio, and the cap on the measuring
    // (TComparisonRequest::PrecisionPercent, MaxSeconds); used unless --budget is given.
    double PrecisionPercent = 1;
    double MaxSeconds = DefaultMaxSeconds;
    int Jobs = 0; // 0: MERIDIAN_JOBS, else DefaultJobs
    int DefaultJobs = 1;
    int GroupSize = DefaultGroupSize; // 0: every entry in every round
    int Workers = DefaultWorkers;
    // --seed: every random choice of the run follows from it; a fresh one each run otherwise.
    std::uint32_t Seed = 0;
    bool SeedGiven = false;
    bool ValidationSuite = true; // rank: the suite before the contract pass
    bool Iterations = false;
    const char* Command = "compare";
};

// Runs the selected entries (the baseline first) through the gate and the comparison and fills
// a ranking (ranks included). An entry that faults during the measurement is Failed and the
// measurement runs again without it. A baseline that fails raises std::runtime_error: no ratio
// can be given (exit code 3).
TRanking RunGatedComparison(TRun& Run, const TComparisonOptions& Options);

// The "context" fields of both: meridian_command, format_version, seed, precision, max_time and
// looks (null for a fixed budget), load_avg, validated, warnings.
TJson ComparisonContext(const TRanking& Ranking, const char* Command);

// What the help of the options both take says differently for each: the baseline's default, what
// the budget's time covers, what --jobs adds at its end, and why --precision has its default.
struct TComparisonOptionTexts {
    const char* BaselineDefault;
    const char* BudgetCovers;
    const char* JobsTail;
    const char* PrecisionReason; // after the default of --precision, e.g. " %: why"
};

// --baseline, --budget, --precision, --max-time, --jobs, --workers and --seed, bound to Options,
// whose values on entry are the defaults the help shows.
void AddComparisonOptions(CLI::App& Subcommand, TComparisonOptions& Options,
                          const TComparisonOptionTexts& Texts);

// MERIDIAN_JOBS where --jobs was not given; a malformed value is wrong usage, found before any
// work.
void TakeJobsFromEnvironment(TComparisonOptions& Options);

// Fills Run.Report with a ranking's renderings: Rows (Google Benchmark rows) as the records, the
// text and CSV lines as they are, and the context. True when no entry failed.
bool ReportRanking(TRun& Run, const TRanking& Ranking, const nlohmann::json& Rows,
                   TTextLines TextLines, TTextLines CsvLines, const char* Command);

// The entry with this name, or EUsageError.
int EntryNamed(const std::string& Name, const char* Option);

// The costs of the estimate below, measured on the 15-CPU machine of docs/ranking.md (see "The
// estimate at the start" there).
constexpr double StartSeconds = 0.6;              // the program, the data, the calibration
constexpr double ValidationSecondsPerEntry = 2.3; // the suite for one entry in one worker
constexpr double CheckSecondsPerEntry = 0.03;     // the contract check and the pass of one
constexpr double WorkerStartSeconds = 0.05;       // a measuring worker's fork and placement

// What a run of compare or rank is made of, for the estimate printed at its start.
struct TRunShape {
    int Entries = 0; // the baseline included
    double BudgetSeconds = 0;
    int Jobs = 1;       // measuring workers at a time
    int Workers = 1;    // measuring workers in all
    int GroupSize = 0;  // 0: every entry in every round
    int Validators = 0; // validation workers at a time; 0: no validation suite
    int Checkers = 1;   // workers of the contract check and the pass at a time
};

// The seconds of each part of a run: each part's work spread over the workers that take it
// side by side, in whole batches (the slowest worker of a batch decides when it ends).
struct TRunEstimate {
    double Validation = 0; // the validation suite: ValidationSecondsPerEntry a batch
    double Checks = 0;     // the contract check and the pass: CheckSecondsPerEntry a batch
    double Starts = 0;     // the measuring workers' start: WorkerStartSeconds a batch
    // The turns: per worker and sub-benchmark its share of the budget (budget x entries /
    // workers), but at least the rounds every worker takes (MinimumRounds, or a whole deal of
    // the entries) of a short repeat per entry in them; three sub-benchmarks, a batch of Jobs.
    double Measuring = 0;
    double Total() const { return StartSeconds + Validation + Checks + Starts + Measuring; }
};
TRunEstimate EstimateRun(const TRunShape& Shape);

} // namespace cli
