// RunComparison: the request checked, the baseline calibrated, the turns taken in this process
// or in worker processes, the result evaluated. The pieces: ComparisonTurns.h (rounds, turns,
// calibration), ComparisonPlacement.h, ComparisonWorkers.h (with ComparisonRecords.h and
// ComparisonWatch.h) and ComparisonEvaluation.cpp.
#include "bench/Comparison.h"

#include "bench/ComparisonStopping.h"
#include "bench/ComparisonTurns.h"
#include "bench/ComparisonWorkers.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "bench/SubBenchmarks.h"
#include "candidates/Catalogue.h"
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "platform/FaultGuard.h"
#include "platform/PerformanceCounter.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

double SubBenchmarkCalls(int SubBenchmark, std::uint32_t Passes) {
    return SubBenchmarkDescriptor(SubBenchmark).CallsPerRepeat(Passes);
}

std::uint32_t SubBenchmarkScale(int SubBenchmark) {
    return SubBenchmarkDescriptor(SubBenchmark).Scale;
}

TComparisonEntry ComparisonEntryOf(int Index) {
    const TEntry entry = EntryAt(Index);
    if (entry.IsOwn())
        return TComparisonEntry{entry.Name(), nullptr, entry.AlignmentDigit(), 0, Index};
    const TStrCopyFunction routine = entry.Routine();
    return TComparisonEntry{entry.Name(),           routine, AlignmentDigit(routine),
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
    if (!(Request.PrecisionPercent >= 0))
        throw std::invalid_argument("The precision must be a positive percentage, or 0");
    if (Request.PrecisionPercent > 0 && !(Request.MaxSeconds > 0))
        throw std::invalid_argument("The cap must be a positive number of seconds");
    if (Request.MaxLooks < 1 || Request.MaxLooks > MaxLooks)
        throw std::invalid_argument("A run to a precision takes 1 to " + std::to_string(MaxLooks) +
                                    " looks");
    if (Request.RoundsPerWorker < 0)
        throw std::invalid_argument("A worker cannot take fewer than no rounds");
}

// The result before any turn: the request's settings, room for every worker's placements and
// span, the counter's frequency.
TComparisonResult EmptyResult(const TComparisonRequest& Request) {
    TComparisonResult result;
    result.PrecisionPercent = Request.PrecisionPercent;
    result.MaxSeconds = Request.PrecisionPercent > 0 ? Request.MaxSeconds : 0;
    result.MaxLooks = Request.PrecisionPercent > 0 ? Request.MaxLooks : 0;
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
        // Sub-benchmarks are numbered from 1 and the arrays from 0, hence the sub - 1 here and
        // below.
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            try {
                Result.PassesPerRepeat[sub - 1] =
                    CalibratePasses(sub, baseline.Routine, Request.RepeatMilliseconds);
            } catch (const EProcessorFault& Fault) {
                // Only the baseline runs during calibration, so a fault here can be pinned on its
                // index. The caller then gets the same exception type as for a worker's failure.
                throw EComparisonFailure(baseline.Name + ": " + Fault.what(), Request.Baseline);
            }
        }
    } else {
        CalibrateInWorker(Request, Result.PassesPerRepeat);
    }
    // Both branches have filled PassesPerRepeat by now. The evaluation divides each turn's time by
    // these calls to get the time per call.
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        Result.CallsPerRepeat[sub - 1] = SubBenchmarkCalls(sub, Result.PassesPerRepeat[sub - 1]);
}

// Keeps the turns and placements of the one worker that runs in this process.
class TResultSink final : public TTurnSink {
public:
    // Keeps a reference, so the result must outlive the sink.
    explicit TResultSink(TComparisonResult& Result) : FResult(Result) {}
    void Turn(int SubBenchmark, const TComparisonTurn& Turn) override {
        FResult.Turns[SubBenchmark - 1].push_back(Turn);
    }
    void Placed(const TPlacementRecord& Placement) override {
        // The worker number is 0 because this sink serves only the single worker in the calling
        // process, whose row is the first.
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
    // The CPU is given as -1 because this process is not pinned. The end time is read while the
    // span is built, after the last turn.
    Result.Spans[0] = TWorkerSpan{-1, ::sched_getcpu(), started, MonotonicNanoseconds()};
}

// Takes the turns of Request (every routine here and one worker: in this process) into Result.
void TakeAllTurns(const TComparisonRequest& Request, TComparisonResult& Result, bool InProcess,
                  double PerWorker, const std::function<void(int, int)>& Progress) {
    if (InProcess) {
        TakeTurnsInProcess(Request, Result, PerWorker);
        Progress(1, 1);
    } else {
        TakeTurnsInWorkers(Request, Result, PerWorker,
                           [&](int Arrived) { Progress(Arrived, Request.Workers); });
    }
}

// One stage's turns, taken as a comparison of their own (Stage: the active entries and a
// fresh batch of workers), added to Result under Result's entry and worker numbers.
void AddStage(TComparisonResult& Result, const TComparisonResult& Stage,
              const std::vector<int>& EntryOf) {
    const int firstWorker = Result.Workers;
    for (int sub = 0; sub < ComparisonSubBenchmarks; ++sub)
        for (TComparisonTurn t : Stage.Turns[sub]) {
            t.Worker += firstWorker;
            t.Entry = EntryOf[static_cast<std::size_t>(t.Entry)];
            Result.Turns[sub].push_back(t);
        }
    for (int w = 0; w < Stage.Workers; ++w) {
        std::vector<std::uint32_t> placed(Result.Entries.size(), 0);
        for (std::size_t e = 0; e < EntryOf.size(); ++e)
            placed[static_cast<std::size_t>(EntryOf[e])] =
                Stage.Placements[static_cast<std::size_t>(w)][e];
        Result.Placements.push_back(placed);
        Result.StackOffsets.push_back(Stage.StackOffsets[static_cast<std::size_t>(w)]);
        Result.Spans.push_back(Stage.Spans[static_cast<std::size_t>(w)]);
    }
    Result.Workers += Stage.Workers;
}

// The stages of a run to a precision (ComparisonStopping.h), into Result, which holds the
// calibration and no worker yet.
void TakeStages(const TComparisonRequest& Request, TComparisonResult& Result, bool InProcess,
                TComparisonClock::time_point Start,
                const std::function<void(const TComparisonProgress&)>& Progress) {
    const int count = static_cast<int>(Request.Entries.size());
    // A batch: the workers that run side by side. Stage s takes s batches: the interval narrows
    // with the workers (each a placement of its own) more than with one worker's rounds, and a
    // growing stage spreads the looks over a long run instead of spending them early.
    const int batch = InProcess ? 1 : std::max(1, std::min(Request.Workers, Request.Jobs));
    Result.Workers = 0;
    Result.Placements.clear();
    Result.StackOffsets.clear();
    Result.Spans.clear();
    Result.Unsettled.assign(static_cast<std::size_t>(count), false);
    TStoppingRule rule;
    rule.PrecisionPercent = Request.PrecisionPercent;
    rule.MaxSeconds = Request.MaxSeconds;
    rule.Looks = Request.MaxLooks;
    int stage = 0; // stages taken, for their seeds
    int looks = 0; // stages ending in a look
    // Every entry admitted unless the caller says otherwise (TComparisonRequest::Admission).
    std::vector<TAdmission> admitted(static_cast<std::size_t>(count), TAdmission::Admitted);
    const auto admit = [&](const std::vector<bool>& Active, bool Wait) {
        if (!Request.Admission)
            return;
        admitted = Request.Admission(Active, Wait);
        if (admitted.size() != static_cast<std::size_t>(count))
            throw std::invalid_argument("An admission must name every entry");
        for (std::vector<TComparisonTurn>& turns : Result.Turns)
            turns.erase(std::remove_if(turns.begin(), turns.end(),
                                       [&](const TComparisonTurn& t) {
                                           return admitted[static_cast<std::size_t>(t.Entry)] ==
                                                  TAdmission::Withdrawn;
                                       }),
                        turns.end());
    };
    const auto is = [&](int Entry, TAdmission State) {
        return admitted[static_cast<std::size_t>(Entry)] == State;
    };
    const auto waiting = [&] {
        return std::find(admitted.begin(), admitted.end(), TAdmission::Waiting) != admitted.end();
    };
    // The active entries that may take rounds now: none unless the baseline and another may.
    const auto runnable = [&](const std::vector<bool>& Active) {
        std::vector<bool> take(static_cast<std::size_t>(count), false);
        bool other = false;
        for (int e = 0; e < count; ++e) {
            take[static_cast<std::size_t>(e)] =
                Active[static_cast<std::size_t>(e)] && is(e, TAdmission::Admitted);
            other = other || (e != Request.Baseline && take[static_cast<std::size_t>(e)]);
        }
        if (!other || !take[static_cast<std::size_t>(Request.Baseline)])
            take.assign(take.size(), false);
        return std::make_pair(take, other && take[static_cast<std::size_t>(Request.Baseline)]);
    };
    // Batches: the stage's size in batches of workers.
    const auto takeOne = [&](const std::vector<bool>& Active, int Batches) {
        TComparisonRequest request = Request;
        request.Entries.clear();
        std::vector<int> entryOf;
        for (int e = 0; e < count; ++e)
            if (Active[static_cast<std::size_t>(e)]) {
                if (e == Request.Baseline)
                    request.Baseline = static_cast<int>(entryOf.size());
                entryOf.push_back(e);
                request.Entries.push_back(Request.Entries[static_cast<std::size_t>(e)]);
            }
        request.Workers = InProcess ? 1 : batch * Batches;
        request.Jobs = batch;
        // Each stage's workers place the code and the stack afresh: their seeds differ.
        request.Seed = Request.Seed + 0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(++stage);
        const TRoundPlan deal(static_cast<int>(entryOf.size()), request.Baseline, Request.GroupSize,
                              request.Seed);
        request.RoundsPerWorker = std::max(StageRounds, deal.RoundsPerCycle());
        const int perRound = Request.GroupSize > 0
                                 ? std::min(Request.GroupSize + 1, int(entryOf.size()))
                                 : int(entryOf.size());
        const double perWorker =
            request.RoundsPerWorker * perRound * Request.RepeatMilliseconds * 1e-3;
        TComparisonResult part = EmptyResult(request);
        std::copy(std::begin(Result.PassesPerRepeat), std::end(Result.PassesPerRepeat),
                  std::begin(part.PassesPerRepeat));
        TakeAllTurns(request, part, InProcess, perWorker, [&](int, int) {
            if (Progress)
                Progress(TComparisonProgress{looks, Request.MaxLooks, SecondsSince(Start),
                                             Request.MaxSeconds});
        });
        AddStage(Result, part, entryOf);
    };
    const auto takeStage = [&](const std::vector<bool>& Active) {
        ++looks;
        admit(Active, false);
        // While entries are still waiting, the admitted ones take stages of one batch each
        // without a look, the admissions asked again between them.
        while (waiting()) {
            const auto [take, any] = runnable(Active);
            if (any)
                takeOne(take, 1);
            admit(Active, !any);
        }
        const auto [take, any] = runnable(Active);
        if (any)
            takeOne(take, looks);
    };
    const auto look = [&] {
        EvaluateComparison(Result, Request.Resamples, Request.Seed, LookConfidence);
        std::vector<TLookedInterval> bench;
        for (const TBenchOutcome& b : Result.Bench) {
            TLookedInterval looked{b.Ratio, b.Paired || b.Entry == Result.Baseline};
            // A withdrawn entry is settled and, lying below every interval, changes no other
            // entry's range of ranks (each gains one rank below and one entry in all).
            if (is(b.Entry, TAdmission::Withdrawn))
                looked = TLookedInterval{TRatioInterval{-1, -1, -1}, true};
            bench.push_back(looked);
        }
        return bench;
    };
    const TStagedRun run = RunUntilSettled(count, Request.Baseline, rule, takeStage, look,
                                           [&] { return SecondsSince(Start); });
    Result.Looks = run.Looks;
    Result.Unsettled = run.Unsettled;
    if (Result.AnyUnsettled()) {
        double load = 0;
        if (::getloadavg(&load, 1) == 1)
            Result.LoadAtCap = load;
    }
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
        if (Request.PrecisionPercent > 0)
            TakeStages(Request, result, inProcess, start, Request.Progress);
        else
            TakeAllTurns(Request, result, inProcess, perWorker, progress);
    } catch (...) {
        StrCopyFunction = saved;
        throw;
    }
    StrCopyFunction = saved;
    result.ElapsedSeconds = SecondsSince(start);
    EvaluateComparison(result, Request.Resamples, Request.Seed);
    return result;
}
