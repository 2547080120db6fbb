// Replacements for the performance counter and the processor set, and scoped installers that
// put a replacement in place for one test and restore the previous one.
#pragma once

#include "platform/PerformanceCounter.h"
#include "sysinfo/CpuIdSource.h"
#include "sysinfo/OSError.h"
#include "sysinfo/SystemInfoProbes.h"

#include <cerrno>
#include <cstdint>
#include <vector>

// Starts at Start and advances by Step on every read; the read numbered FailAtRead (counting
// Frequency as read 0) fails with EINVAL.
class TSteppingCounter {
public:
    TSteppingCounter(std::int64_t Frequency, std::int64_t Start, std::int64_t Step)
        : FFrequency(Frequency), FValue(Start), FStep(Step) {}
    int FailAtRead = -1;
    int Reads = 0;
    // Added once to the counter on the read numbered JumpAtRead, as a stalled machine would.
    int JumpAtRead = -1;
    std::int64_t Jump = 0;

    bool Frequency(std::int64_t* Value) {
        if (Failing())
            return false;
        *Value = FFrequency;
        return true;
    }
    bool Counter(std::int64_t* Value) {
        if (Failing())
            return false;
        if (Reads - 1 == JumpAtRead)
            FValue += Jump;
        *Value = FValue;
        FValue += FStep;
        return true;
    }

private:
    bool Failing() {
        if (Reads++ != FailAtRead)
            return false;
        errno = EINVAL;
        return true;
    }
    std::int64_t FFrequency, FValue, FStep;
};

// Counts the reads of another counter.
class TCountingCounter {
public:
    explicit TCountingCounter(const TPerformanceCounter& Inner) : FInner(Inner) {}
    int Reads = 0;
    bool Frequency(std::int64_t* Value) {
        ++Reads;
        return FInner.QueryFrequency(Value);
    }
    bool Counter(std::int64_t* Value) {
        ++Reads;
        return FInner.QueryCounter(Value);
    }

private:
    TPerformanceCounter FInner;
};

// Puts a counter object (with Frequency and Counter as above) in place of the performance
// counter for one scope and restores the previous one. One at a time of each kind.
template <class T> class TUseCounterOf {
public:
    explicit TUseCounterOf(T& Counter) : FPrevious(CurrentPerformanceCounter()) {
        Active = &Counter;
        SetPerformanceCounter({&QueryFrequency, &QueryCounter});
    }
    ~TUseCounterOf() {
        SetPerformanceCounter(FPrevious);
        Active = nullptr;
    }
    TUseCounterOf(const TUseCounterOf&) = delete;
    TUseCounterOf& operator=(const TUseCounterOf&) = delete;

private:
    static bool QueryFrequency(std::int64_t* Value) { return Active->Frequency(Value); }
    static bool QueryCounter(std::int64_t* Value) { return Active->Counter(Value); }
    static inline T* Active = nullptr;
    TPerformanceCounter FPrevious;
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
using TUseCounter = TUseCounterOf<TSteppingCounter>;
using TUseCountingCounter = TUseCounterOf<TCountingCounter>;
using TUseProcessorSet = TScoped<SysInfo::TProcessorSet, SysInfo::ReplaceProcessorSet>;

// The first Count processors this process may really run on (fewer if it has fewer).
inline std::vector<int> FirstProcessors(std::size_t Count) {
    std::vector<int> all = SysInfo::CurrentProcessorSet().Processors();
    if (all.size() > Count)
        all.resize(Count);
    return all;
}
