// The high-resolution performance counter the clock measurement counts against: the platform
// counter of bench/PerformanceCounter.h (CLOCK_MONOTONIC_RAW in nanoseconds, frequency
// 1 000 000 000), here with failures raised as operating-system errors. Replaceable for tests.
#pragma once

#include <cstdint>

namespace SysInfo {

class TPerformanceCounter {
public:
    virtual ~TPerformanceCounter() = default;
    // Both raise EOSError when the system cannot give the value.
    virtual std::int64_t Frequency() = 0;
    virtual std::int64_t Counter() = 0;
};

TPerformanceCounter& CurrentPerformanceCounter();

// Puts Counter in place (nullptr restores the system's) and returns the one it replaces.
TPerformanceCounter* ReplacePerformanceCounter(TPerformanceCounter* Counter);

} // namespace SysInfo
