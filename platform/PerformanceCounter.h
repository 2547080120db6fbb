// The high-resolution counter everything times with: the sub-benchmarks, the comparison's turns
// and calibration, and the processor clock measurement.
//
// The platform counter is CLOCK_MONOTONIC_RAW in nanoseconds (frequency 1 000 000 000). This is
// the one place tests replace the clock, to drive the scoring frame and the clock measurement
// through values a real clock never produces on demand. A failing reading returns false with
// errno set.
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
