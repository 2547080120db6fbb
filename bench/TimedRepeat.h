// One timed repeat: the counter read just before and just after a body, and the ticks between.
//
// Every timing loop goes through here, so that a failing counter and a counter that went
// backwards are caught the same way wherever time is taken.
#pragma once

#include "bench/SubBenchmarks.h"
#include "platform/PerformanceCounter.h"

#include <cstdint>

// The ticks Body() took by Counter. Raises EBenchmarkFailure when a reading fails, and when the
// end reading lies below the start reading ("Tick counter wrapped around").
template <class TBody>
inline std::int64_t TimedRepeat(const TPerformanceCounter& Counter, TBody&& Body) {
    std::int64_t StartCount, EndCount;
    if (!Counter.QueryCounter(&StartCount))
        throw EBenchmarkFailure("QueryPerformanceCounter failed");
    Body();
    if (!Counter.QueryCounter(&EndCount))
        throw EBenchmarkFailure("QueryPerformanceCounter failed");
    // The counter's own arithmetic wraps; computed unsigned so that it does here too.
    const auto NoOfTicks = static_cast<std::int64_t>(static_cast<std::uint64_t>(EndCount) -
                                                     static_cast<std::uint64_t>(StartCount));
    if (NoOfTicks < 0)
        throw EBenchmarkFailure("Tick counter wrapped around");
    return NoOfTicks;
}
