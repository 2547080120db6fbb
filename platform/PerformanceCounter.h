// The high-resolution counter the sub-benchmarks time with.
//
// The platform counter is CLOCK_MONOTONIC_RAW in nanoseconds (frequency 1 000 000 000). Tests
// replace it to drive the scoring frame through values a real clock never produces on demand.
#pragma once

#include <cstdint>

struct TPerformanceCounter {
    bool (*QueryFrequency)(std::int64_t* Frequency); // false on failure
    bool (*QueryCounter)(std::int64_t* Count);       // false on failure
};

TPerformanceCounter PlatformPerformanceCounter();

// The counter in use; the platform counter unless a test has set another.
const TPerformanceCounter& CurrentPerformanceCounter();
void SetPerformanceCounter(const TPerformanceCounter& Counter);
void RestorePlatformPerformanceCounter();
