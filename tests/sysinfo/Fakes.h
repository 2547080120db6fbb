// Replacements for the performance counter and the processor set, and scoped installers that
// put a replacement in place for one test and restore the previous one.
#pragma once

#include "CpuIdSource.h"
#include "OSError.h"
#include "SystemInfoProbes.h"

#include <cerrno>
#include <cstdint>
#include <vector>

// Starts at Start and advances by Step on every read; the read numbered FailAtRead (counting
// Frequency as read 0) raises EOSError.
class TSteppingCounter : public SysInfo::TClockCounter {
public:
    TSteppingCounter(std::int64_t Frequency, std::int64_t Start, std::int64_t Step)
        : FFrequency(Frequency), FValue(Start), FStep(Step) {}
    int FailAtRead = -1;
    int Reads = 0;
    // Added once to the counter on the read numbered JumpAtRead, as a stalled machine would.
    int JumpAtRead = -1;
    std::int64_t Jump = 0;

    std::int64_t Frequency() override {
        CheckFailure();
        return FFrequency;
    }
    std::int64_t Counter() override {
        CheckFailure();
        if (Reads - 1 == JumpAtRead)
            FValue += Jump;
        const std::int64_t value = FValue;
        FValue += FStep;
        return value;
    }

private:
    void CheckFailure() {
        if (Reads++ == FailAtRead)
            throw EOSError(EINVAL);
    }
    std::int64_t FFrequency, FValue, FStep;
};

// Counts the reads of another counter.
class TCountingCounter : public SysInfo::TClockCounter {
public:
    explicit TCountingCounter(SysInfo::TClockCounter& Inner) : FInner(Inner) {}
    int Reads = 0;
    std::int64_t Frequency() override {
        ++Reads;
        return FInner.Frequency();
    }
    std::int64_t Counter() override {
        ++Reads;
        return FInner.Counter();
    }

private:
    SysInfo::TClockCounter& FInner;
};

class TFixedProcessorSet : public SysInfo::TProcessorSet {
public:
    explicit TFixedProcessorSet(std::vector<int> Processors) : FProcessors(std::move(Processors)) {}
    std::vector<int> Processors() override { return FProcessors; }

private:
    std::vector<int> FProcessors;
};

template <class T, T* (*Replace)(T*)> class TScoped {
public:
    explicit TScoped(T& Replacement) : FPrevious(Replace(&Replacement)) {}
    ~TScoped() { Replace(FPrevious); }
    TScoped(const TScoped&) = delete;
    TScoped& operator=(const TScoped&) = delete;

private:
    T* FPrevious;
};

using TUseCpuIdSource = TScoped<SysInfo::TCpuIdSource, SysInfo::ReplaceCpuIdSource>;
using TUseCounter = TScoped<SysInfo::TClockCounter, SysInfo::ReplaceClockCounter>;
using TUseProcessorSet = TScoped<SysInfo::TProcessorSet, SysInfo::ReplaceProcessorSet>;

// The first Count processors this process may really run on (fewer if it has fewer).
inline std::vector<int> FirstProcessors(std::size_t Count) {
    std::vector<int> all = SysInfo::CurrentProcessorSet().Processors();
    if (all.size() > Count)
        all.resize(Count);
    return all;
}
