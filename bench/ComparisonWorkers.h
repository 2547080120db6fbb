// A comparison's work in forked worker processes (ForkedWorkers.h): the calibration of the
// baseline and the turns, each worker answering through its pipe (ComparisonRecords.h) and
// watched through shared memory (ComparisonWatch.h), so that a worker ended or stalled by an
// entry's routine raises EComparisonFailure for that entry. Own routines are loaded only here.
#pragma once

#include "bench/Comparison.h"

#include <cstdint>
#include <functional>

class TWorkerWatch;
struct TForkedOutcome;

// The baseline's passes per short repeat of each sub-benchmark (CalibratePasses), found in a
// worker process of its own: the baseline may be an own routine, whose code never runs in the
// caller. A worker that ran only catalogue code and was ended by a signal from outside is
// started once more; ended so again, EComparisonNotJudged names the baseline.
void CalibrateInWorker(const TComparisonRequest& Request,
                       std::uint32_t (&Passes)[ComparisonSubBenchmarks]);

// Takes Result.Workers workers' turns, Result.Jobs at a time, each SecondsPerSubBenchmark per
// sub-benchmark at Result.PassesPerRepeat, into Result's Turns, Placements, StackOffsets and
// Spans; Arrived(n) after the n-th worker's turns are in. Raises what a worker reported, or
// EComparisonFailure when one died (naming the routine it was running). A worker ended by a
// signal from outside while it ran only catalogue code is not charged to any entry: it is
// started once more on the same plan, after the others; ended so again, EComparisonNotJudged
// names every entry.
void TakeTurnsInWorkers(const TComparisonRequest& Request, TComparisonResult& Result,
                        double SecondsPerSubBenchmark, const std::function<void(int)>& Arrived);

// Takes into Result what worker Outcome.Task sent (its turns, placements and span); raises what
// it reported, or, when it ended without its closing record or not with exit code 0, that it
// died: by the routine it was running as Watch knows it, else as a worker process.
void TakeWorkerOutcome(const TForkedOutcome& Outcome, TComparisonResult& Result,
                       const TWorkerWatch& Watch);
