#include "SystemInfoProbes.h"

#include "OSError.h"
#include "PerformanceCounter.h"

#include <atomic>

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

constinit TPlatformCounter System;
constinit std::atomic<TClockCounter*> Current{nullptr};

} // namespace

TClockCounter& CurrentClockCounter() {
    TClockCounter* counter = Current.load();
    return counter != nullptr ? *counter : System;
}

TClockCounter* ReplaceClockCounter(TClockCounter* Counter) {
    TClockCounter* previous = Current.exchange(Counter);
    return previous != nullptr ? previous : &System;
}

} // namespace SysInfo
