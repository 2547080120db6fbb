// RunComparison: the request checked, the baseline calibrated, the turns taken in this process
// or in worker processes, the result evaluated. The pieces: ComparisonTurns.h (rounds, turns,
// calibration), ComparisonPlacement.h, ComparisonWorkers.h (with ComparisonRecords.h and
// ComparisonWatch.h) and ComparisonEvaluation.cpp.
#include "Comparison.h"

#include "Catalogue.h"
#include "ComparisonTurns.h"
#include "ComparisonWorkers.h"
#include "FaultGuard.h"
#include "OwnRoutines.h"
#include "PerformanceCounter.h"
#include "SubBenchmarkWorkloads.h"
#include "SubBenchmarks.h"

#include <sched.h>

#include <algorithm>
#include <stdexcept>

double SubBenchmarkCalls(int SubBenchmark, std::uint32_t Passes) {
    return SubBenchmarkDescriptor(SubBenchmark).CallsPerRepeat(Passes);
}

std::uint32_t SubBenchmarkScale(int SubBenchmark) {
    return SubBenchmarkDescriptor(SubBenchmark).Scale;
}

TComparisonEntry ComparisonEntryOf(int Index) {
    if (IsOwnRoutine(Index))
        return TComparisonEntry{EntryName(Index), nullptr, EntryAlignmentDigit(Index), 0, Index};
    const TStrCopyFunction routine = EntryRoutine(Index);
    return TComparisonEntry{EntryName(Index),       routine, AlignmentDigit(routine),
                            EntryCodeLength(Index), -1,      true};
}

namespace {

void CheckRequest(const TComparisonRequest& Request) {
    if (Request.Entries.empty())
        throw std::invalid_argument("A comparison needs at least one entry");
    if (Request.Baseline < 0 || Request.Baseline >= static_cast<int>(Request.Entries.size()))
        throw std::invalid_argument("The baseline is not one of the entries");
    for (const TComparisonEntry& e : Request.Entries)
        if (e.Routine == nullptr && e.OwnEntry < 0)
            throw std::invalid_argument("Entry " + e.Name + " has no routine");
    if (!(Request.BudgetSeconds > 0))
        throw std::invalid_argument("The budget must be a positive number of seconds");
    if (Request.Workers < 1)
        throw std::invalid_argument("A comparison needs at least one worker");
    if (Request.Jobs < 1)
        throw std::invalid_argument("A comparison needs at least one job");
    if (Request.GroupSize < 0)
        throw std::invalid_argument("A round cannot hold fewer than no entries");
    if (!(Request.RepeatMilliseconds > 0))
        throw std::invalid_argument("The short repeat must last a positive time");
}

// The result before any turn: the request's settings, room for every worker's placements and
// span, the counter's frequency.
TComparisonResult EmptyResult(const TComparisonRequest& Request) {
    TComparisonResult result;
    result.Entries = Request.Entries;
    result.Baseline = Request.Baseline;
    result.Workers = Request.Workers;
    result.Jobs = Request.Workers == 1 ? 1 : std::min(Request.Jobs, Request.Workers);
    result.GroupSize = Request.GroupSize;
    result.Seed = Request.Seed;
    result.Estimator = Request.Estimator;
    result.Tolerance = Request.Tolerance;
    result.NoiseLimit = Request.NoiseLimit;
    result.BusyLimit = Request.BusyLimit;
    result.CodePlaced = Request.PlaceCode;
    result.Placements.assign(static_cast<std::size_t>(Request.Workers),
                             std::vector<std::uint32_t>(Request.Entries.size(), 0));
    result.StackOffsets.assign(static_cast<std::size_t>(Request.Workers), 0);
    result.Spans.assign(static_cast<std::size_t>(Request.Workers), TWorkerSpan{});
    if (!CurrentPerformanceCounter().QueryFrequency(&result.Frequency))
        throw EBenchmarkFailure("QueryPerformanceFrequency failed");
    return result;
}

// The baseline's passes per short repeat and the calls they make, in this process or in a
// worker of its own.
void Calibrate(const TComparisonRequest& Request, bool InProcess, TComparisonResult& Result) {
    const TComparisonEntry& baseline = Request.Entries[std::size_t(Request.Baseline)];
    if (InProcess) {
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            try {
                Result.PassesPerRepeat[sub - 1] =
                    CalibratePasses(sub, baseline.Routine, Request.RepeatMilliseconds);
            } catch (const EProcessorFault& Fault) {
                throw EComparisonFailure(baseline.Name + ": " + Fault.what(), Request.Baseline);
            }
        }
    } else {
        CalibrateInWorker(Request, Result.PassesPerRepeat);
    }
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        Result.CallsPerRepeat[sub - 1] = SubBenchmarkCalls(sub, Result.PassesPerRepeat[sub - 1]);
}

// Keeps the turns and placements of the one worker that runs in this process.
class TResultSink final : public TTurnSink {
public:
    explicit TResultSink(TComparisonResult& Result) : FResult(Result) {}
    void Turn(int SubBenchmark, const TComparisonTurn& Turn) override {
        FResult.Turns[SubBenchmark - 1].push_back(Turn);
    }
    void Placed(const TPlacementRecord& Placement) override {
        NotePlacement(FResult, 0, Placement);
    }

private:
    TComparisonResult& FResult;
};

void TakeTurnsInProcess(const TComparisonRequest& Request, TComparisonResult& Result,
                        double SecondsPerSubBenchmark) {
    const std::int64_t started = MonotonicNanoseconds();
    TResultSink sink(Result);
    TakeTurns(Request, WorkerPlan(Request, 0, SecondsPerSubBenchmark, Result.PassesPerRepeat),
              sink);
    Result.Spans[0] = TWorkerSpan{-1, ::sched_getcpu(), started, MonotonicNanoseconds()};
}

} // namespace

TComparisonResult RunComparison(const TComparisonRequest& Request) {
    CheckRequest(Request);
    TComparisonResult result = EmptyResult(Request);
    const double perWorker = Request.BudgetSeconds * static_cast<double>(Request.Entries.size()) /
                             static_cast<double>(Request.Workers);
    const double planned =
        perWorker * ComparisonSubBenchmarks * Request.Workers / static_cast<double>(result.Jobs);
    const TStrCopyFunction saved = StrCopyFunction;
    const TComparisonClock::time_point start = TComparisonClock::now();
    const auto progress = [&](int Worker, int Workers) {
        if (Request.Progress)
            Request.Progress(TComparisonProgress{Worker, Workers, SecondsSince(start), planned});
    };
    // In this process only when every routine is already here: an own routine's code is never
    // loaded into the caller.
    const bool inProcess =
        Request.Workers == 1 &&
        std::all_of(Request.Entries.begin(), Request.Entries.end(),
                    [](const TComparisonEntry& e) { return e.Routine != nullptr; });
    try {
        Calibrate(Request, inProcess, result);
        if (inProcess) {
            TakeTurnsInProcess(Request, result, perWorker);
            progress(1, 1);
        } else {
            TakeTurnsInWorkers(Request, result, perWorker,
                               [&](int Arrived) { progress(Arrived, Request.Workers); });
        }
    } catch (...) {
        StrCopyFunction = saved;
        throw;
    }
    StrCopyFunction = saved;
    result.ElapsedSeconds = SecondsSince(start);
    EvaluateComparison(result, Request.Resamples, Request.Seed);
    return result;
}
