/*
 * Hands out the performance counter in use: a replacement if one was put in place, else the raw
 * monotonic clock in nanoseconds. Both functions share one atomic pointer, in which null stands
 * for the system's counter.
 */
#include "PerformanceCounter.h"

#include "OSError.h"

#include <atomic>
#include <ctime>

namespace SysInfo {
namespace {

class TMonotonicRawCounter final : public TPerformanceCounter {
  public:
    std::int64_t Frequency() override {
        timespec resolution;
        // Asking for the resolution tells whether the clock exists at all.
        if (clock_getres(CLOCK_MONOTONIC_RAW, &resolution) != 0)
            RaiseLastOSError();
        return 1000000000;
    }
    std::int64_t Counter() override {
        timespec now;
        if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0)
            RaiseLastOSError();
        // Widened before the multiplication; 3 s and 5 ns give 3000000005.
        return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
};

constinit TMonotonicRawCounter System;
constinit std::atomic<TPerformanceCounter *> Current{nullptr};

} // namespace

TPerformanceCounter &CurrentPerformanceCounter() {
    TPerformanceCounter *counter = Current.load();
    return counter != nullptr ? *counter : System;
}

TPerformanceCounter *ReplacePerformanceCounter(TPerformanceCounter *Counter) {
    // Ownership does not pass: Counter must outlive its use here.
    TPerformanceCounter *previous = Current.exchange(Counter);
    return previous != nullptr ? previous : &System;
}

} // namespace SysInfo
