// The sub-benchmark descriptors against the sub-benchmarks themselves: the calls a descriptor
// counts are the calls a repeat makes, its Run is the sub-benchmark of its number, and its Scale
// is the one that sub-benchmark scores with.
#include "BenchTestSupport.h"

namespace {

using SubBenchmarkWorkloads = TBenchTest;

TEST_F(SubBenchmarkWorkloads, DescriptorsAreNumberedOneToThreeInOrder) {
    int expected = 1;
    for (const TSubBenchmarkDescriptor& d : SubBenchmarkDescriptors()) {
        EXPECT_EQ(d.Number, expected);
        EXPECT_EQ(std::string(d.Name), "SubBenchmark" + std::to_string(expected));
        EXPECT_EQ(&SubBenchmarkDescriptor(expected), &d);
        ++expected;
    }
    EXPECT_THROW(SubBenchmarkDescriptor(0), std::out_of_range);
    EXPECT_THROW(SubBenchmarkDescriptor(4), std::out_of_range);
}

// One repeat's body, run by hand, calls the candidate as often as the descriptor says.
TEST_F(SubBenchmarkWorkloads, CallsPerRepeatCountsTheBodysCalls) {
    StrCopyFunction = &RecordingStrCopy;
    for (const TSubBenchmarkDescriptor& d : SubBenchmarkDescriptors())
        for (std::uint32_t runs : {1u, 3u}) {
            RecordedCalls.clear();
            PrepareSubBenchmarkRepeat(d.Number);
            RunSubBenchmarkBody(d.Number, runs);
            EXPECT_EQ(double(RecordedCalls.size()), d.CallsPerRepeat(runs))
                << d.Name << ", " << runs << " runs";
        }
}

// Every repeat takes half a second of the scripted counter, so the sub-benchmark scores half
// its scale; its calls are NOOFREPEATS repeats of NoOfRuns passes.
TEST_F(SubBenchmarkWorkloads, RunAndScaleAreThoseOfTheSubBenchmark) {
    for (const TSubBenchmarkDescriptor& d : SubBenchmarkDescriptors()) {
        TScriptedCounter::Install(1000, {500});
        StrCopyFunction = &RecordingStrCopy;
        RecordedCalls.clear();
        EXPECT_EQ(d.Run(), d.Scale / 2) << d.Name;
        EXPECT_EQ(double(RecordedCalls.size()), NOOFREPEATS * d.CallsPerRepeat(NoOfRuns()))
            << d.Name;
    }
    EXPECT_EQ(SubBenchmarkDescriptor(1).Scale, SUBBENCH1SCALE);
    EXPECT_EQ(SubBenchmarkDescriptor(2).Scale, SUBBENCH2SCALE);
    EXPECT_EQ(SubBenchmarkDescriptor(3).Scale, SUBBENCH3SCALE);
}

} // namespace
