// The scoring frame of the sub-benchmarks, driven by a scripted counter.
#include "tests/bench/BenchTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using TSubBenchmark = std::uint32_t (*)();

struct TFrameCase : NamedCase {
    TSubBenchmark SubBenchmark;
    std::int64_t Frequency;
    std::vector<std::int64_t> Durations; // of the repeats, in order (cycled)
    std::uint32_t Score;
};

class SubBenchmarkFrame : public TBenchTest, public ::testing::WithParamInterface<TFrameCase> {};

const std::int64_t Slow = 900000;

TEST_P(SubBenchmarkFrame, ScoresTheFastestRepeat) {
    const TFrameCase& c = GetParam();
    TScriptedCounter::Install(c.Frequency, c.Durations);
    EXPECT_EQ(c.SubBenchmark(), c.Score);
    EXPECT_EQ(TScriptedCounter::FrequencyReads, 1);
    EXPECT_EQ(TScriptedCounter::Reads, 24); // 12 repeats, a start and an end reading each
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubBenchmarkFrame,
    ::testing::Values(
        // 2500 x 0.03125 s = 78.125
        TFrameCase{{"Sub1_78"}, &SubBenchmark1, 10000000, {Slow, 312500, Slow}, 78},
        // Products of exactly a half go to the even neighbour.
        TFrameCase{{"Sub1_62_5_gives_62"}, &SubBenchmark1, 10000000, {250000}, 62},
        TFrameCase{{"Sub1_63_5_gives_64"}, &SubBenchmark1, 10000000, {254000}, 64},
        TFrameCase{{"Sub2_scale_530"}, &SubBenchmark2, 10000000, {1000000}, 53},
        TFrameCase{{"Sub3_scale_6000"}, &SubBenchmark3, 10000000, {1000000}, 600},
        // Only the minimum counts, never the mean; wherever it lies among the 12.
        TFrameCase{{"Minimum_first"},
                   &SubBenchmark1,
                   10000000,
                   {312500, Slow, Slow, Slow, Slow, Slow, Slow, Slow, Slow, Slow, Slow, Slow},
                   78},
        TFrameCase{{"Minimum_last"},
                   &SubBenchmark1,
                   10000000,
                   {Slow, Slow, Slow, Slow, Slow, Slow, Slow, Slow, Slow, Slow, Slow, 312500},
                   78},
        TFrameCase{{"Equal_minima"},
                   &SubBenchmark1,
                   10000000,
                   {Slow, 312500, Slow, Slow, 312500, Slow, Slow, Slow, Slow, Slow, Slow, Slow},
                   78},
        TFrameCase{{"Zero_duration_accepted"}, &SubBenchmark2, 10000000, {Slow, 0, Slow}, 0},
        // The score is taken as unsigned 32-bit: 6000 x 1e6 s wraps around 2^32.
        TFrameCase{{"Score_wraps_at_32_bits"}, &SubBenchmark3, 1, {1000000}, 1705032704u}),
    CaseName());

struct TFailureCase : NamedCase {
    bool FrequencyFails;
    int FailingRead;
    std::vector<std::int64_t> Durations;
    const char* Message;
    int ReadsMade; // counter reads until the failure
};

class SubBenchmarkFrameFailure : public TBenchTest,
                                 public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(SubBenchmarkFrameFailure, RaisesItsTextAndReturnsNoScore) {
    const TFailureCase& c = GetParam();
    for (TSubBenchmark subBenchmark : {&SubBenchmark1, &SubBenchmark2, &SubBenchmark3}) {
        TScriptedCounter::Install(10000000, c.Durations);
        TScriptedCounter::FrequencyFails = c.FrequencyFails;
        TScriptedCounter::FailingRead = c.FailingRead;
        try {
            const std::uint32_t score = subBenchmark();
            ADD_FAILURE() << "returned the score " << score;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        EXPECT_EQ(TScriptedCounter::Reads, c.ReadsMade);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubBenchmarkFrameFailure,
    ::testing::Values(
        TFailureCase{{"Frequency"}, true, -1, {100}, "QueryPerformanceFrequency failed", 0},
        TFailureCase{{"Start_count"}, false, 6, {100}, "QueryPerformanceCounter failed", 7},
        TFailureCase{{"End_count"}, false, 7, {100}, "QueryPerformanceCounter failed", 8},
        // Repeat 4 runs backwards: the frame stops there.
        TFailureCase{
            {"Wrapped"}, false, -1, {100, 100, 100, -1, 100}, "Tick counter wrapped around", 8}),
    CaseName());

// The difference is taken as the counter's signed 64-bit arithmetic gives it, also across the
// top of its range.
using SubBenchmarkCounterRange = TBenchTest;

TEST_F(SubBenchmarkCounterRange, DifferenceAcrossTheTopOfTheRangeIsPositive) {
    TScriptedCounter::Install(10000000, {312500});
    TScriptedCounter::Now = INT64_MAX - 100000;
    EXPECT_EQ(SubBenchmark1(), 78u);
}

} // namespace
