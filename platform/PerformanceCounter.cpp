/*
 * Holds the process's one current pair of clock functions, which starts as the raw monotonic clock
 * and can be swapped and restored, without locking.
 */
#include "platform/PerformanceCounter.h"

#include <time.h>

namespace {

bool PlatformFrequency(std::int64_t* Frequency) {
    *Frequency = 1000000000;
    return true;
}

bool PlatformCounter(std::int64_t* Count) {
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0)
        return false;
    *Count = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return true;
}

// Initialised at compile time, so static initialisers elsewhere can already use it.
constinit TPerformanceCounter Current{&PlatformFrequency, &PlatformCounter};

} // namespace

TPerformanceCounter PlatformPerformanceCounter() {
    return {&PlatformFrequency, &PlatformCounter};
}

// A reference kept by the caller sees later replacements too.
const TPerformanceCounter& CurrentPerformanceCounter() {
    return Current;
}

void SetPerformanceCounter(const TPerformanceCounter& Counter) {
    Current = Counter;
}

void RestorePlatformPerformanceCounter() {
    Current = PlatformPerformanceCounter();
}
