// Comparing candidates against a baseline by interleaved short repeats.
//
// For each sub-benchmark the entries take turns, one short repeat each, in a fresh random order
// every round, until the budget is spent. A short repeat is the sub-benchmark's own timed body
// (RunSubBenchmarkBody, the very calls the scores time) over a fraction of its passes (as many
// as the baseline needs for about RepeatMilliseconds), with the same untimed preparation before
// it. Turns close together in time see the same machine, so the per-round ratio cancels the
// drift that spoils long repeats taken one entry after another. Rounds in which a turn was
// switched out or moved to another processor are left out (see TComparisonTurn::Disturbed).
//
// Rounds for many entries. With GroupSize set, a round is the baseline and the next GroupSize
// entries of a deck of the others shuffled afresh whenever it runs out, again in a random order:
// a round stays a few repeats long however many entries there are, so its turns still see the
// same machine, and every entry meets the baseline equally often. A disturbed turn leaves out
// its pair with the baseline; a disturbed turn of the baseline leaves out its round.
//
// The turns are taken in several worker processes, up to Jobs of them at a time, each pinned to
// a CPU of its own (ForkedWorkers.h). Each meets the
// machine afresh (its own data pages once it writes them, wherever the scheduler puts it) and
// runs the entries from copies of their code at a place of its own, on a stack moved by its own
// offset (see TComparisonRequest::PlaceCode and CodePlacement.h). The same code can be faster
// or slower in one process or placement than in the next; pooling processes, with the bootstrap
// resampling them, turns that into a wider interval rather than a confident wrong answer. Fork
// from a single-threaded moment of the caller; the workers end with _exit, so the caller's
// buffered output is never written twice.
//
// Bench, the sum of the three scores, gets a ratio of its own: the baseline's three scores weigh
// the entry's three ratios, and its interval comes from the same bootstrap, the workers drawn
// once for all three sub-benchmarks.
//
// Use from a program (the benchmark data must exist, see CreateBenchmarkData):
//
//   TComparisonRequest request;
//   request.Entries = {ComparisonEntryOf(0), ...};   // or {name, routine, digit, code length}
//   request.Baseline = 0;          // index into Entries
//   request.BudgetSeconds = 4;     // per entry and sub-benchmark: the whole comparison takes
//                                  // about 3 x entries x budget / jobs seconds
//   request.Seed = 1;              // the turn orders and the bootstrap follow from it
//   request.Progress = [](const TComparisonProgress& p) { ... };   // optional; called in the
//                                  // calling process as each worker's turns arrive
//   TComparisonResult result = RunComparison(request);
//   std::cout << ComparisonText(result);   // or ComparisonCsv, ComparisonBenchmarkRows
//
// RunComparison raises std::invalid_argument for a request it cannot run (no entry, baseline
// out of range, a null routine, budget or repeat length not positive, workers < 1),
// EBenchmarkFailure for a failing counter, and EComparisonFailure when a candidate faults (the
// message starts with the entry's name, then the fault) or a worker dies, and
// EComparisonNotJudged when a worker running only catalogue code was ended from outside twice
// (each such worker is started once more before that). It leaves
// StrCopyFunction as it found it. Rendering: ComparisonOutput.h.
//
// Own routines (TComparisonEntry::OwnEntry) run only in worker processes: the calibration runs
// the baseline in a worker of its own, and with one worker it is a process too. Each worker
// keeps in memory shared with the caller which entry it is running and how far it has got, so
// that a worker that ends by its routine's doing (exit, _exit, abort, a signal) or stops making
// progress for the wall-clock limit (EntryWallLimit, WallLimit.h; then it is killed with its
// group) raises EComparisonFailure for that entry: "MyStrCopy ended its process (exit code 0)",
// "MyStrCopy did not return within 300 seconds".
#pragma once

#include "bench/ComparisonStatistics.h"
#include "candidates/StrCopyContract.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

constexpr int ComparisonSubBenchmarks = 3;

struct TComparisonEntry {
    std::string Name;
    TStrCopyFunction Routine = nullptr;
    char Alignment = '0'; // alignment digit of the entry address, shown beside the name
    // The routine's code in bytes when it may run from a copy (CodePlacement.h): every catalogue
    // entry. 0 runs it where it is, as for an own routine from a shared object.
    std::uint32_t CodeLength = 0;
    // An own routine (OwnRoutines.h) by its entry index, with Routine null: its code is loaded
    // only in the worker processes, never in the caller. -1 for a routine given by Routine.
    int OwnEntry = -1;
    // A catalogue entry: its faults are caught in the worker running it, so its code cannot end
    // that worker, and a signal that ends the worker anyway came from outside.
    bool Catalogue = false;
};

struct TComparisonProgress {
    int Worker; // 1 .. Workers, the worker whose turns have just arrived
    int Workers;
    double ElapsedSeconds;
    double TotalSeconds; // the planned total
};

// Where an entry of a run to a precision stands while the caller still gates some of them
// (TComparisonRequest::Admission).
enum class TAdmission {
    Waiting,  // not yet cleared to take rounds
    Admitted, // takes rounds
    Withdrawn // takes no more rounds; its turns so far are left out of the result
};

struct TComparisonRequest {
    std::vector<TComparisonEntry> Entries;
    int Baseline = 0;
    double BudgetSeconds = 4; // per entry and sub-benchmark, all workers together
    // Above 0: instead of the budget, rounds in stages until every entry's Bench interval is
    // within this half-width (% of its ratio) or fixes its rank, for at most MaxSeconds
    // (ComparisonStopping.h). Stage s is s batches of min(Workers, Jobs) fresh workers (one
    // worker a stage in this process), each taking StageRounds rounds, or a whole deal of the
    // entries left when longer, of each sub-benchmark.
    double PrecisionPercent = 0;
    double MaxSeconds = 300;
    int MaxLooks = 20; // a cap on the looks too, 1 .. 20 (each is judged for 20 all the same)
    // Above 0: every worker takes exactly this many rounds per sub-benchmark, whatever the
    // budget (the stages above use it).
    int RoundsPerWorker = 0;
    std::uint64_t Seed = 1;
    int Workers = 256; // processes the budget is shared among; 1 runs in this process
    int Jobs = 1;      // workers that run at once, each pinned to a CPU of its own
    // Entries beside the baseline in one round; 0 (or at least the other entries' number): every
    // entry in every round.
    int GroupSize = 0;
    // A short repeat is the whole number of passes that the baseline takes about this long for,
    // measured before the turns start (at least one pass, at most NoOfRuns()).
    double RepeatMilliseconds = 2;
    TRatioEstimator Estimator = TRatioEstimator::PairedMedian;
    // Each worker runs every entry that has a CodeLength from its own copy, all at one random
    // place within their pages (each its own address modulo 16 kept), and takes its turns on a
    // stack moved by a random multiple of 16 bytes, so that the workers together measure the
    // routines over many placements rather than the one this program and run happen to have.
    bool PlaceCode = true;
    double Tolerance = 0.01; // the band around 1 that counts as the same speed
    // The spread of the baseline's repeats within a worker (WorkerSpread) above which the
    // result warns that the machine is noisy.
    double NoiseLimit = 0.10;
    // The share of turns that the scheduler disturbed above which the result warns that the
    // machine is busy.
    double BusyLimit = 0.20;
    int Resamples = 2000; // bootstrap resamples per interval
    std::function<void(const TComparisonProgress&)> Progress;
    // A run to a precision whose entries join and leave while it runs: asked before every stage
    // with the entries still taking rounds (Active, by the request's entries), it gives every
    // entry's TAdmission. Wait is true when nothing can be measured until a state changes (the
    // baseline or every active entry is Waiting): then it should block until one changes, or
    // for a short while. While any entry is Waiting the admitted ones take stages of one batch
    // without a look, so that every look judges all the entries that will be measured and no
    // rank is fixed before they are known. Empty: every entry admitted from the start.
    std::function<std::vector<TAdmission>(const std::vector<bool>& Active, bool Wait)> Admission;
};

// One short repeat as it was taken.
struct TComparisonTurn {
    int Worker;   // 0 .. Workers - 1
    int Round;    // within the worker and sub-benchmark, from 0
    int Position; // place in the round's order, from 0
    int Entry;    // index into the request's entries
    std::int64_t Ticks;
    // The thread was switched out or moved to another processor during the repeat: its time
    // holds someone else's work. Such a turn leaves out its pair with the baseline; a disturbed
    // turn of the baseline leaves out its round.
    bool Disturbed = false;
};

struct TEntryOutcome {
    int Entry;
    int SubBenchmark;          // 1 .. 3
    std::vector<double> Times; // ns per call of the repeats in the rounds used, in order taken
    std::size_t Disturbed;     // this entry's turns in rounds left out (see TComparisonTurn)
    TSampleSummary Summary;    // of Times: this entry's own repeats in the rounds used
    // Nanoseconds per call. The baseline's: the statistic of its own repeats that the
    // estimator is built on (the median; the minimum for MinimumRatio). Another entry's: the
    // baseline's times Ratio, so that it comes from the pairs the ratio rests on (its own
    // statistic only when it has no pairs, and so no ratio).
    double TimePerCall;
    // Scale x the seconds a full repeat would take at TimePerCall. Another entry's: the
    // baseline's score times Ratio, rounded, so that Score / the baseline's Score is Ratio to
    // within half a unit of Score.
    std::uint32_t Score;
    TRatioInterval Ratio; // entry / baseline; 1 for the baseline itself
    TVerdict Verdict;
    // The median over worker processes of the robust cv of this entry's repeats within one
    // worker (workers with fewer than 3 repeats left out; 0 when none has them). The machine's
    // noise as one process meets it: the spread over all workers also holds the differences
    // between placements and processes, which the paired rounds cancel.
    double WorkerSpread = 0;
    bool Noisy; // only on the baseline: WorkerSpread beyond NoiseLimit
};

// Bench of one entry: the sum of its three scores and its ratio to the baseline's.
struct TBenchOutcome {
    int Entry;
    std::uint32_t Score; // Sub1 + Sub2 + Sub3 scores
    // Sum over sub-benchmarks of the baseline's score x the ratio, over the baseline's Bench
    // score (so Score / the baseline's Score is Ratio to within 1.5 units of Score); 1 for the
    // baseline itself.
    TRatioInterval Ratio;
    TVerdict Verdict;    // "unsettled" for an entry still unsettled at a precision run's cap
    bool Paired = false; // every sub-benchmark gave it pairs with the baseline
};

// Where and when a worker process took its turns.
struct TWorkerSpan {
    int Cpu = -1;           // the CPU it was pinned to (-1 in this process)
    int SeenCpu = -1;       // the CPU it ran on at its end (sched_getcpu)
    std::int64_t Start = 0; // CLOCK_MONOTONIC nanoseconds
    std::int64_t End = 0;
};

struct TComparisonResult {
    std::vector<TComparisonEntry> Entries;
    int Baseline = 0;
    int Workers = 0;
    int Jobs = 1;
    int GroupSize = 0;
    // The request's: the deal and order of every round, each worker's code placement and stack
    // shift, and the bootstrap's resamples follow from it. The same seed repeats those choices;
    // the machine's timing (the passes a repeat takes, the times, which turns are disturbed,
    // how many rounds a budget holds) it cannot.
    std::uint64_t Seed = 1;
    std::uint32_t PassesPerRepeat[ComparisonSubBenchmarks] = {};
    double CallsPerRepeat[ComparisonSubBenchmarks] = {};
    TRatioEstimator Estimator = TRatioEstimator::PairedMedian;
    double Tolerance = 0.01;
    double NoiseLimit = 0.10;
    double BusyLimit = 0.20;
    // Per sub-benchmark: the share of all turns that were switched out or moved (see
    // TComparisonTurn::Disturbed).
    double DisturbedShare[ComparisonSubBenchmarks] = {};
    // More of sub-benchmark 1, 2 or 3's turns were disturbed than BusyLimit allows.
    bool Busy(int SubBenchmark) const { return DisturbedShare[SubBenchmark - 1] > BusyLimit; }
    double ElapsedSeconds = 0;
    std::int64_t Frequency = 1; // counter ticks per second
    std::vector<TComparisonTurn> Turns[ComparisonSubBenchmarks];
    // Where each worker ran each entry: Placements[Worker][Entry] is the routine's address
    // modulo 4096 in that worker (its own address when it ran in place).
    std::vector<std::vector<std::uint32_t>> Placements;
    std::vector<std::uint32_t> StackOffsets; // per worker: its turns' stack, modulo 4096
    std::vector<TWorkerSpan> Spans;          // per worker
    bool CodePlaced = false;                 // the request's PlaceCode
    // Entry-major: Outcomes[Entry * 3 + SubBenchmark - 1].
    std::vector<TEntryOutcome> Outcomes;
    const TEntryOutcome& Outcome(int Entry, int SubBenchmark) const {
        return Outcomes[static_cast<std::size_t>(Entry) * ComparisonSubBenchmarks +
                        static_cast<std::size_t>(SubBenchmark - 1)];
    }
    std::vector<TBenchOutcome> Bench; // per entry
    // A run to a precision (TComparisonRequest::PrecisionPercent): the precision and cap asked,
    // the looks taken, and per entry whether it was still unsettled at the cap (its Bench
    // verdict is then "unsettled"), with the 1-minute load average at that moment.
    double PrecisionPercent = 0;
    double MaxSeconds = 0;
    int MaxLooks = 0;
    int Looks = 0;
    std::vector<bool> Unsettled;
    double LoadAtCap = 0;
    bool AnyUnsettled() const {
        return std::find(Unsettled.begin(), Unsettled.end(), true) != Unsettled.end();
    }
};

class EComparisonFailure : public std::runtime_error {
public:
    explicit EComparisonFailure(const std::string& Message, int Entry = -1)
        : std::runtime_error(Message), Entry(Entry) {}
    int Entry; // the request's entry at fault, -1 when none is known
};

TComparisonResult RunComparison(const TComparisonRequest& Request);

// A comparison that could not be finished because workers that ran only catalogue code (whose
// faults are caught in the worker and cannot end it) were ended by a signal from outside, twice:
// another program, the out-of-memory killer, an operator. No entry is at fault; Entries (the
// request's entries) have no result.
class EComparisonNotJudged : public std::runtime_error {
public:
    EComparisonNotJudged(const std::string& Message, std::vector<int> Entries)
        : std::runtime_error(Message), Entries(std::move(Entries)) {}
    std::vector<int> Entries;
};

// Entry Index of the catalogue and the own routines (OwnRoutines.h) as a comparison entry: its
// name, routine, alignment digit and, for a catalogue entry, its code length from the symbol
// table (0 for an own routine, or when the program does not export the routines' symbols).
TComparisonEntry ComparisonEntryOf(int Index);

// The candidate calls in one repeat of Passes passes of sub-benchmark 1, 2 or 3.
double SubBenchmarkCalls(int SubBenchmark, std::uint32_t Passes);
std::uint32_t SubBenchmarkScale(int SubBenchmark);

// The passes of sub-benchmark SubBenchmark that Routine takes about Milliseconds for, from
// doubling trial runs (at least 1, at most NoOfRuns()).
std::uint32_t CalibratePasses(int SubBenchmark, TStrCopyFunction Routine, double Milliseconds);

// Rebuilds the outcomes (statistics, ratios, verdicts) from Result's entries and turns, with
// Result's estimator, tolerance and noise limit. RunComparison ends with it; a caller that
// changes the estimator or pools turns of several runs calls it again.
// Confidence is the intervals' level (a precision run's looks take a higher one).
void EvaluateComparison(TComparisonResult& Result, int Resamples, std::uint64_t Seed,
                        double Confidence = 0.95);

// The entries a worker runs in one round: the baseline and GroupSize others dealt from a deck
// reshuffled when it runs out, or every entry when GroupSize is 0 or covers them all; in a fresh
// random order each round.
class TRoundPlan {
public:
    TRoundPlan(int Count, int Baseline, int GroupSize, std::uint64_t Seed);
    const std::vector<int>& NextRound();
    // Rounds that give every entry at least one turn.
    int RoundsPerCycle() const;

private:
    int Count, Baseline, GroupSize;
    std::vector<int> Deck, Round;
    std::size_t Dealt = 0;
    std::mt19937_64 Random;
};

// The order of the entries in each round: a fresh uniform permutation of 0 .. Count - 1 per call.
class TTurnOrder {
public:
    TTurnOrder(int Count, std::uint64_t Seed);
    const std::vector<int>& NextRound();

private:
    std::vector<int> Order;
    std::mt19937_64 Random;
};
