// A whole machine for the CPU texts: a recorded processor, a counter whose clock measurement
// always gives 1000.0 MHz (or what the test chooses), and a processor set.
#pragma once

#include "sysinfo/SystemInfoProbes.h"
#include "tests/sysinfo/Fakes.h"
#include "tests/sysinfo/RecordedCpuId.h"

#include <memory>

class TRecordedMachine {
public:
    // Clock measurement: the counted interval is 0.25 s of a 1 GHz counter, so the clock in
    // hertz is four times the time-stamp ticks of one read.
    TRecordedMachine(const TRecordedCpuId& Source, std::vector<int> Processors,
                     std::uint64_t TscTicks = 250000000)
        : FSource(Source), FCounter(1000000000, 0, 50000000), FSet(std::move(Processors)) {
        FSource.TscStep = TscTicks;
        ForgetFrequencyCPU();
        FUseSource = std::make_unique<TUseCpuIdSource>(FSource);
        FUseCounter = std::make_unique<TUseCounter>(FCounter);
        FUseSet = std::make_unique<TUseProcessorSet>(FSet);
    }
    ~TRecordedMachine() { ForgetFrequencyCPU(); }
    TRecordedCpuId& Source() { return FSource; }
    TSteppingCounter& Counter() { return FCounter; }

private:
    TRecordedCpuId FSource;
    TSteppingCounter FCounter;
    TFixedProcessorSet FSet;
    std::unique_ptr<TUseCpuIdSource> FUseSource;
    std::unique_ptr<TUseCounter> FUseCounter;
    std::unique_ptr<TUseProcessorSet> FUseSet;
};
