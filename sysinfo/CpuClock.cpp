// Raw CPUID, the time-stamp counter and the measured processor clock.
#include "sysinfo/SystemInfoProbes.h"

#include "platform/PerformanceCounter.h"
#include "sysinfo/CpuIdSource.h"
#include "sysinfo/OSError.h"

namespace {

double FrequencyCPU = 0;
bool FrequencyCPUKnown = false;

// The counter reports a failure by its result and leaves errno set.
std::int64_t FrequencyOf(const TPerformanceCounter& Counter) {
    std::int64_t frequency;
    if (!Counter.QueryFrequency(&frequency))
        RaiseLastOSError();
    return frequency;
}

std::int64_t CountOf(const TPerformanceCounter& Counter) {
    std::int64_t count;
    if (!Counter.QueryCounter(&count))
        RaiseLastOSError();
    return count;
}

std::int64_t SpinUntil(const TPerformanceCounter& Counter, std::int64_t End) {
    std::int64_t now;
    do
        now = CountOf(Counter);
    while (now < End);
    return now;
}

} // namespace

void CpuId(std::uint32_t InfoIndex, TCpuIdRecord& Res) {
    const TRegisters r = SysInfo::CurrentCpuIdSource().Query(InfoIndex, 0);
    Res = TCpuIdRecord{r.EAX, r.EBX, r.ECX, r.EDX};
}

std::uint64_t RdTsc() {
    return SysInfo::CurrentCpuIdSource().ReadTimeStampCounter();
}

double CalculateFrequencyCPU() {
    if (FrequencyCPUKnown)
        return FrequencyCPU;
    const TPerformanceCounter counter = CurrentPerformanceCounter();
    const std::int64_t perfFreq = FrequencyOf(counter);
    std::int64_t perfStart = CountOf(counter);
    // Half a second of warm-up lets the processor leave its power-saving clock.
    SpinUntil(counter, perfFreq / 2 + perfStart);
    perfStart = CountOf(counter);
    const std::uint64_t tscStart = RdTsc();
    const std::int64_t perfTemp = SpinUntil(counter, perfFreq / 4 + perfStart);
    const std::uint64_t tscEnd = RdTsc();
    // Ticks over the interval actually counted, not over the nominal quarter second. The
    // product is formed in extended precision: with a nanosecond counter a 64-bit integer
    // product would overflow after about four seconds of 2.4 GHz ticks, as a stalled virtual
    // machine can produce.
    const long double ticks = static_cast<long double>(tscEnd - tscStart) * perfFreq;
    FrequencyCPU = static_cast<double>(ticks / static_cast<long double>(perfTemp - perfStart));
    FrequencyCPUKnown = true;
    return FrequencyCPU;
}

bool FrequencyCPUIsKnown() {
    return FrequencyCPUKnown;
}

void ForgetFrequencyCPU() {
    FrequencyCPUKnown = false;
    FrequencyCPU = 0;
}
