// The sub-benchmark descriptors against the sub-benchmarks themselves: the calls a descriptor
// counts are the calls a repeat makes, its Run is the sub-benchmark of its number, and its Scale
// is the one that sub-benchmark scores with.
#include "tests/bench/BenchTestSupport.h"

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

// Every repeat takes half a second of the scripted counter, so each sub-benchmark scores half
// of its scale (2500, 530 and 6000); a run is 12 repeats of the fixture's 2 passes, a pass 30
// strings there and back (Sub1), 70 there and back (Sub2) or 20 strings one way (Sub3).
TEST_F(SubBenchmarkWorkloads, RunAndScaleAreThoseOfTheSubBenchmark) {
    const struct {
        int Number;
        std::uint32_t Scale, HalfSecondScore;
        std::size_t CallsPerRun;
    } expected[] = {{1, 2500, 1250, 12 * 2 * 30 * 2},
                    {2, 530, 265, 12 * 2 * 70 * 2},
                    {3, 6000, 3000, 12 * 2 * 20}};
    ASSERT_EQ(NoOfRuns(), 2u);
    for (const auto& e : expected) {
        const TSubBenchmarkDescriptor& d = SubBenchmarkDescriptor(e.Number);
        TScriptedCounter::Install(1000, {500});
        StrCopyFunction = &RecordingStrCopy;
        RecordedCalls.clear();
        EXPECT_EQ(d.Run(), e.HalfSecondScore) << d.Name;
        EXPECT_EQ(RecordedCalls.size(), e.CallsPerRun) << d.Name;
        EXPECT_EQ(d.Scale, e.Scale) << d.Name;
    }
}

} // namespace
