// The processor probes behind the CPU text: raw CPUID, the time-stamp counter, the clock
// measurement, the processor counts with the hyper-threading test, and the names of old
// processors. They ask the processor (through the replaceable CPUID source) themselves and do
// not read the identification record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The high-resolution performance counter the clock measurement counts against: the platform
// counter of platform/PerformanceCounter.h (CLOCK_MONOTONIC_RAW in nanoseconds, frequency
// 1 000 000 000), here with failures raised as operating-system errors. Replaceable for tests.
namespace SysInfo {

class TClockCounter {
public:
    virtual ~TClockCounter() = default;
    // Both raise EOSError when the system cannot give the value.
    virtual std::int64_t Frequency() = 0;
    virtual std::int64_t Counter() = 0;
};

TClockCounter& CurrentClockCounter();

// Puts Counter in place (nullptr restores the system's) and returns the one it replaces.
TClockCounter* ReplaceClockCounter(TClockCounter* Counter);

} // namespace SysInfo

// The logical processors this process may run on (its affinity set). The processor count of
// the CPU texts is their number, and the hyper-threading probe runs one thread on each, so a
// container that allows only some of the machine's processors still works. Replaceable for
// tests.
namespace SysInfo {

class TProcessorSet {
public:
    virtual ~TProcessorSet() = default;
    // The processor numbers in ascending order; raises EOSError when the system cannot say.
    virtual std::vector<int> Processors() = 0;
};

TProcessorSet& CurrentProcessorSet();

// Puts Set in place (nullptr restores the system's) and returns the one it replaces.
TProcessorSet* ReplaceProcessorSet(TProcessorSet* Set);

} // namespace SysInfo

struct TCpuIdRecord {
    std::uint32_t EAX, EBX, ECX, EDX;
};

struct TCpuCount {
    std::uint32_t Log;         // logical processors the process may use
    std::uint32_t LogPerCore;  // logical processors per core
    std::uint32_t CorePerPhys; // cores per physical package
};

// CPUID with EAX = InfoIndex and ECX = 0.
void CpuId(std::uint32_t InfoIndex, TCpuIdRecord& Res);
std::uint64_t RdTsc();

// The processor clock in hertz, measured on the first successful call (three quarters of a
// second of busy waiting) and returned from the cache afterwards. A failing performance
// counter raises EOSError and leaves the cache empty.
double CalculateFrequencyCPU();
bool FrequencyCPUIsKnown();
void ForgetFrequencyCPU(); // for tests: the next call measures again

void CountCPUsIntel(TCpuCount& CpuCount);
void CountCPUsAMD(TCpuCount& CpuCount);

// Runs one probe thread on each of the first CpuCount.Log processors of the affinity set (the
// I-th thread on the I-th processor) and answers whether any of them has an odd initial APIC
// identifier. Raises EOSError when a thread cannot be started or the probes do not all end
// within 1000 ms.
bool CheckHTEnabled(const TCpuCount& CpuCount);
// The initial APIC identifiers the probe threads of CheckHTEnabled saw, in processor order.
std::vector<std::uint32_t> ProbeApicIds(std::uint32_t Log);

// The name of an old processor without a brand string, or an empty text.
std::string GetCPUName(const std::string& VendorString, int CPUFamily, int CPUModel);
