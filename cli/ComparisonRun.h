// What compare and rank share: the entries against a baseline through the validation gate and
// the comparison engine (bench/ComparisonGate.h, bench/Comparison.h, bench/Ranking.h).
#pragma once

#include "bench/Ranking.h"
#include "cli/CliCommand.h"

#include <algorithm>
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
benchjson::TJsonContext ComparisonContext(const TRanking& Ranking, const char* Command);

// What the help of the options both take says differently for each: the baseline's default, what
// the budget's time covers, what --jobs says the gate holds, and why --precision has its default.
struct TComparisonOptionTexts {
    const char* BaselineDefault;
    const char* BudgetCovers;
    const char* JobsTail; // within the words on the gate, after "the checks before measuring"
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
bool ReportRanking(TRun& Run, const TRanking& Ranking,
                   const std::vector<benchjson::TBenchmarkRow>& Rows, TTextLines TextLines,
                   TTextLines CsvLines, const char* Command);

// The entry with this name, or EUsageError.
int EntryNamed(const std::string& Name, const char* Option);

// The CPUs the gate runs on beside Jobs measuring workers: those of Cpus (the affinity set)
// after the first Jobs, which the measuring workers are pinned to (ForkedWorkers.h); empty when
// none are left, and the gate then takes every CPU before the measuring.
std::vector<int> GateCpusBeside(const std::vector<int>& Cpus, int Jobs);

// The costs of the estimate below, measured on the 15-CPU machine of docs/ranking.md (see "The
// estimate at the start" there).
constexpr double StartSeconds = 0.6;              // the program, the data, the calibration
constexpr double ValidationSecondsPerEntry = 2.3; // the suite for one entry in one worker
constexpr double CheckSecondsPerEntry = 0.03;     // the contract check and the pass of one
constexpr double WorkerStartSeconds = 0.05;       // a measuring worker's fork and placement
// A run to a precision: the spread of one worker's Bench ratio for an entry, % of the ratio.
// In rounds dealt from many entries (rank) a worker gives an entry about one turn of each
// sub-benchmark, and the spread is mostly where the worker placed the code: 15 % (rank of the
// 75: +-1.14 % over 840 workers at 95 %, docs/comparison.md). In rounds of every entry
// (compare) the spread is that of a turn, 8 % (the twins: +-0.35 % over 256 workers of about 8
// rounds), over the square root of the worker's turns in the three sub-benchmarks. And what a
// look costs the caller per entry (the bootstrap of its three sub-benchmarks and Bench).
constexpr double WorkerSpreadPercent = 15;
constexpr double TurnSpreadPercent = 8;
constexpr double LookSecondsPerEntry = 0.02;
// The normal quantile of a look's two-sided level (LookConfidence: 1 - 0.05 / 20).
constexpr double LookQuantile = 3.023;

// What a run of compare or rank is made of, for the estimate printed at its start.
struct TRunShape {
    int Entries = 0; // the baseline included
    double BudgetSeconds = 0;
    int Jobs = 1;       // measuring workers at a time
    int Workers = 1;    // measuring workers in all
    int GroupSize = 0;  // 0: every entry in every round
    int Validators = 0; // validation workers at a time; 0: no validation suite
    int Checkers = 1;   // workers of the contract check and the pass at a time
    // Above 0: measuring to this precision (% of the Bench ratio) instead of the budget, for at
    // most MaxSeconds.
    double PrecisionPercent = 0;
    double MaxSeconds = 300;
    // The gate (validation and checks) runs beside the measuring, which starts once the
    // baseline has passed it.
    bool Beside = false;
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
    // To a precision: the stages up to the look at which an entry of the spread above
    // (Spread) reaches the precision (the workers grow by a batch a stage: stage s holds s batches,
    // and after L stages the half-width is LookQuantile x WorkerSpreadPercent / sqrt(workers)), at
    // most MaxLooks stages and until the look after MaxSeconds, each stage's workers taking a
    // whole deal (at least StageRounds rounds) of every entry, plus a look of every entry after
    // each stage.
    double Measuring = 0;
    int Looks = 0;     // to a precision: the stages (looks) counted in Measuring
    double Spread = 0; // to a precision: a worker's spread taken, %
    // Before the measuring can start beside the gate: the baseline's validation and checks.
    double FirstGate = 0;
    bool Beside = false;
    // Side by side, the run lasts as long as the longer of the gate and the measuring after the
    // baseline's gate.
    double Total() const {
        return Beside ? StartSeconds + std::max(Validation + Checks, FirstGate + Starts + Measuring)
                      : StartSeconds + Validation + Checks + Starts + Measuring;
    }
};
TRunEstimate EstimateRun(const TRunShape& Shape);

} // namespace cli
