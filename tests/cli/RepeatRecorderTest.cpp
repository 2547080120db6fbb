// The fastest repeat of each sub-benchmark, recorded beside the score.
#include "bench/FastestRepeats.h"

#include "bench/BenchmarkData.h"
#include "bench/SubBenchmarkFrame.h"
#include "bench/SubBenchmarks.h"
#include "candidates/StrCopyContract.h"
#include "platform/PerformanceCounter.h"

#include <gtest/gtest.h>

namespace {

// A counter that reads out a script of values, one per reading.
std::vector<std::int64_t> Script;
std::size_t Next = 0;

bool ScriptFrequency(std::int64_t* Frequency) {
    *Frequency = 1000;
    return true;
}

bool ScriptCounter(std::int64_t* Count) {
    *Count = Script.at(Next++);
    return true;
}

TEST(RepeatRecorder, KeepsTheShortestRepeatOfEachSubBenchmark) {
    SetPerformanceCounter({ScriptFrequency, ScriptCounter});
    Script = {0, 50, 100, 130, 200, 260, /* second */ 0, 9, 20, 25};
    Next = 0;
    {
        TRepeatRecorder recorder;
        std::int64_t value;
        const TPerformanceCounter& counter = CurrentPerformanceCounter();
        counter.QueryFrequency(&value);
        for (int i = 0; i < 6; ++i)
            counter.QueryCounter(&value);
        counter.QueryFrequency(&value);
        for (int i = 0; i < 4; ++i)
            counter.QueryCounter(&value);
        EXPECT_EQ(recorder.FastestTicks(), (std::vector<std::int64_t>{30, 5}));
        EXPECT_EQ(recorder.Frequency(), 1000);
        recorder.Clear();
        EXPECT_TRUE(recorder.FastestTicks().empty());
    }
    // The counter it wrapped is back.
    EXPECT_EQ(CurrentPerformanceCounter().QueryCounter, &ScriptCounter);
    RestorePlatformPerformanceCounter();
}

TEST(RepeatRecorder, RecordsTheRepeatsTheScoreRestsOn) {
    // At a frequency of 1000 the repeats take 12, 11, ..., 1 ticks: the score rests on the last,
    // and so must the recorded fastest repeat.
    static std::int64_t now = 0;
    static std::int64_t step = 0;
    SetPerformanceCounter({ScriptFrequency, [](std::int64_t* Count) {
                               *Count = now;
                               now += (step++ % 2 == 0) ? 12 - (step / 2) % 12 : 0;
                               return true;
                           }});
    CreateBenchmarkData();
    SetNoOfRuns(1);
    StrCopyFunction = &StrCopy;
    {
        TRepeatRecorder recorder;
        const std::uint32_t score = SubBenchmark1();
        ASSERT_EQ(recorder.FastestTicks().size(), 1u);
        const std::int64_t fastest = recorder.FastestTicks()[0];
        EXPECT_EQ(fastest, 1);
        // 2500 x 1 tick / 1000 per second = 2.5, rounded to the even 2.
        EXPECT_EQ(score, 2u);
    }
    SetNoOfRuns(NOOFRUNS);
    RestorePlatformPerformanceCounter();
    ReleaseBenchmarkData();
}

// Counts the calls a timed body makes.
unsigned Calls = 0;
extern "C" __attribute__((regparm(2))) char* CountingCopy(char* Dest, const char* Source) {
    ++Calls;
    return StrCopy(Dest, Source);
}

class CallsPerRepeatOf : public ::testing::TestWithParam<int> {};

TEST_P(CallsPerRepeatOf, IsWhatTheTimedBodyCalls) {
    CreateBenchmarkData();
    StrCopyFunction = &CountingCopy;
    for (std::uint32_t runs : {1u, 3u}) {
        Calls = 0;
        PrepareSubBenchmarkRepeat(GetParam());
        RunSubBenchmarkBody(GetParam(), runs);
        EXPECT_EQ(Calls, CallsPerRepeat(GetParam(), runs)) << runs << " runs";
    }
    StrCopyFunction = &StrCopy;
    ReleaseBenchmarkData();
}

INSTANTIATE_TEST_SUITE_P(SubBenchmarks, CallsPerRepeatOf, ::testing::Values(1, 2, 3),
                         [](const auto& Info) { return "Sub" + std::to_string(Info.param); });

} // namespace
