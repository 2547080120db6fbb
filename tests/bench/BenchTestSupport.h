// Shared pieces of the benchmark tests: a scripted counter, fixture candidates and a fixture
// that puts every global a benchmark touches back as it was.
#pragma once

#include "bench/BenchmarkData.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "bench/SubBenchmarks.h"
#include "candidates/StrCopyContract.h"
#include "platform/FaultGuard.h"
#include "platform/PerformanceCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Plays back repeat durations: every even counter read returns the current time, every odd one
// the time advanced by the next duration (cycling), so a negative duration moves it backwards.
struct TScriptedCounter {
    static inline std::int64_t Frequency = 10000000;
    static inline bool FrequencyFails = false;
    static inline int FailingRead = -1; // index of the counter read that fails, -1 for none
    static inline std::vector<std::int64_t> Durations{0};
    static inline int Reads = 0;
    static inline int FrequencyReads = 0;
    static inline std::int64_t Now = 1000;

    static void Install(std::int64_t Frequency, std::vector<std::int64_t> Durations);
    static bool QueryFrequency(std::int64_t* Value);
    static bool QueryCounter(std::int64_t* Value);
};

// A correct candidate that also records every call it receives.
struct TCall {
    char* Dest;
    const char* Source;
    std::string SourceText;               // the string as the candidate saw it
    std::string DestBuffer, SourceBuffer; // whole sub-benchmark 3 buffers at the call (if any)
};
extern std::vector<TCall> RecordedCalls;
extern bool RecordBuffers; // also take the sub-benchmark 3 buffers at every call
STRCOPY_ROUTINE RecordingStrCopy(char* Dest, const char* Source);

// Candidates that read from an inaccessible page: at once, or only for a string that does not
// start with "A" (which only sub-benchmark 3 passes).
STRCOPY_ROUTINE FaultingStrCopy(char* Dest, const char* Source);
STRCOPY_ROUTINE FaultingInSubBenchmark3StrCopy(char* Dest, const char* Source);

class TBenchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
