/*
 * Offers the platform's performance counter as an exchangeable object: callers ask
 * CurrentClockCounter for the one in use, which is System at start, and ReplaceClockCounter swaps
 * it.
 */
#include "Replaceable.h"
#include "SystemInfoProbes.h"

#include "OSError.h"
#include "PerformanceCounter.h"

namespace SysInfo {
namespace {

// The platform counter reports a failure by its result and leaves errno set.
class TPlatformCounter final : public TClockCounter {
public:
    std::int64_t Frequency() override {
        std::int64_t frequency;
        if (!PlatformPerformanceCounter().QueryFrequency(&frequency))
            RaiseLastOSError();
        return frequency;
    }
    std::int64_t Counter() override {
        std::int64_t count;
        if (!PlatformPerformanceCounter().QueryCounter(&count))
            RaiseLastOSError();
        return count;
    }
};

// constinit demands initialisation at compile time, so code running in another file's static
// initialisers cannot meet these two objects before they are set up.
constinit TPlatformCounter System;
constinit TReplaceable<TClockCounter> InUse{System};

} // namespace

TClockCounter& CurrentClockCounter() {
    return InUse.Current();
}

TClockCounter* ReplaceClockCounter(TClockCounter* Counter) {
    return InUse.Replace(Counter);
}

} // namespace SysInfo
