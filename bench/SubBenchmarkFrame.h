// The frame the three sub-benchmarks share: counter, repeats, fastest repeat, score.
#pragma once

#include "bench/CheckedRepeats.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "bench/SubBenchmarks.h"
#include "bench/TimedRepeat.h"
#include "platform/FaultGuard.h"
#include "platform/PerformanceCounter.h"

#include <cstdint>

// Scale x Ticks / Frequency, the seconds taken in extended precision and kept as a double.
std::uint32_t SubBenchmarkScore(std::uint32_t Scale, std::int64_t Ticks, std::int64_t Frequency);

// Prepare runs untimed before every repeat; TimedBody(NoOfRuns) is all that the counter
// readings enclose. In a worker whose repeats are checked (CheckedRepeats.h), each repeat of
// sub-benchmark SubBenchmark runs on the parent's content, set up and recorded outside the
// counter readings.
template <class TPrepare, class TTimedBody>
std::uint32_t RunSubBenchmark(int SubBenchmark, std::uint32_t Scale, TPrepare&& Prepare,
                              TTimedBody&& TimedBody) {
    const TPerformanceCounter counter = CurrentPerformanceCounter();
    std::int64_t Frequency;
    if (!counter.QueryFrequency(&Frequency))
        throw EBenchmarkFailure("QueryPerformanceFrequency failed");
    // Lives in this frame, so it goes on every exit: a raised failure and a candidate's fault
    // (which the guard turns into an exception here, outside the jump) alike.
    std::int64_t TicksArray[NOOFREPEATS];
    const std::uint32_t runs = NoOfRuns();
    const bool checked = RepeatChecksOn();
    // One guard per repeat, so that the guard's time limit bounds a single repeat.
    for (std::uint32_t RunNo = 1; RunNo <= NOOFREPEATS; ++RunNo)
        GuardProcessorFaults([&] {
            Prepare();
            if (checked)
                BeginCheckedRepeat(SubBenchmark, RunNo);
            TicksArray[RunNo - 1] = TimedRepeat(counter, [&] { TimedBody(runs); });
            if (checked)
                EndCheckedRepeat(SubBenchmark, RunNo);
        });
    std::int64_t MinNoOfTicks = TicksArray[0];
    for (std::uint32_t i = 1; i < NOOFREPEATS; ++i)
        if (TicksArray[i] < MinNoOfTicks)
            MinNoOfTicks = TicksArray[i];
    return SubBenchmarkScore(Scale, MinNoOfTicks, Frequency);
}
