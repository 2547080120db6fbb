// Taking a comparison's turns in one process: the rounds, each entry's short repeat in the
// round's order, where the code and the stack are placed. The same whether the process is a
// worker (ComparisonWorkers.h) or the caller (one worker, every routine already loaded).
#pragma once

#include "bench/Comparison.h"
#include "bench/ComparisonPlacement.h"

#include <chrono>
#include <cstdint>

// Every worker sees at least this many rounds per sub-benchmark, whatever the budget: fewer
// would leave the interval to a handful of repeats. The evaluation counts an entry's clean
// turns against the same floor.
constexpr int MinimumRounds = 5;

// What one worker is to do.
struct TWorkerPlan {
    int Worker;
    double SecondsPerSubBenchmark;
    const std::uint32_t* Passes; // per sub-benchmark
    int Rounds;                  // above 0: exactly these rounds per sub-benchmark, not by time
    std::uint64_t Seed;          // its placement, stack shift and turn orders follow from it
};

// Worker Worker's plan in a run of Request.
TWorkerPlan WorkerPlan(const TComparisonRequest& Request, int Worker, double SecondsPerSubBenchmark,
                       const std::uint32_t* Passes);

// Receives a worker's turns as they are taken, and where it placed the stack (first) and the
// entries' code (then).
class TTurnSink {
public:
    virtual void Turn(int SubBenchmark, const TComparisonTurn& Turn) = 0;
    virtual void Placed(const TPlacementRecord& Placement) = 0;

protected:
    ~TTurnSink() = default;
};

// Takes the worker's turns of all three sub-benchmarks, on a stack moved down by StackShift
// bytes. Forked workers inherit the caller's stack, so without the shift every worker of a run
// would meet the same stack offset: where the return addresses and saved registers lie
// relative to the strings within a page decides part of a routine's speed, and it would then
// differ from run to run (address-space randomisation moves the program's stack in 16-byte
// steps) but never within one. Raises EComparisonFailure naming the entry whose routine
// faulted (or when the code cannot be placed) and EBenchmarkFailure for a failing counter;
// leaves StrCopyFunction at the last routine it ran.
void TakeTurns(const TComparisonRequest& Request, const TWorkerPlan& Plan, TTurnSink& Sink);

// The clock of the budget and the progress.
using TComparisonClock = std::chrono::steady_clock;
double SecondsSince(TComparisonClock::time_point Start);

// CLOCK_MONOTONIC in nanoseconds, the clock of TWorkerSpan.
std::int64_t MonotonicNanoseconds();
