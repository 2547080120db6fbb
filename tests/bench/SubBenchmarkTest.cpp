// The timed bodies with the real counter and a shortened run.
#include "tests/bench/BenchTestSupport.h"
#include "tests/support/TestSupport.h"

#include "validation/MemoryManager.h"

#include <cstring>

namespace {

using SubBenchmarks = TBenchTest;

void ExpectStringsOfAs(const TBenchmarkStrings& Strings, std::uint32_t FirstLength,
                       const char* Name) {
    for (std::uint32_t k = 0; k < Strings.Count; ++k)
        EXPECT_EQ(std::string(Strings[k]), std::string(FirstLength + k, 'A'))
            << Name << " element " << k;
}

TEST_F(SubBenchmarks, OneAndTwoKeepTheLengthsAndLeaveAsOnly) {
    SubBenchmark1();
    SubBenchmark2();
    SubBenchmark1();
    ExpectStringsOfAs(SourceStringArraySubBench1, 1, "SourceStringArraySubBench1");
    ExpectStringsOfAs(DestinationStringArraySubBench1, 1, "DestinationStringArraySubBench1");
    ExpectStringsOfAs(SourceStringArraySubBench2, 31, "SourceStringArraySubBench2");
    ExpectStringsOfAs(DestinationStringArraySubBench2, 31, "DestinationStringArraySubBench2");
}

struct TThereAndBackCase : NamedCase {
    std::uint32_t (*SubBenchmark)();
    const TBenchmarkStrings* Source;
    const TBenchmarkStrings* Destination;
    std::uint32_t FirstLength;
};

class SubBenchmarkThereAndBack : public TBenchTest,
                                 public ::testing::WithParamInterface<TThereAndBackCase> {};

// Passes over ascending lengths, each string copied to its destination and back.
TEST_P(SubBenchmarkThereAndBack, CallsInOrder) {
    const TThereAndBackCase& c = GetParam();
    const std::uint32_t runs = 3;
    SetNoOfRuns(runs);
    StrCopyFunction = &RecordingStrCopy;
    c.SubBenchmark();
    const std::uint32_t count = c.Source->Count;
    ASSERT_EQ(RecordedCalls.size(), NOOFREPEATS * runs * count * 2);
    std::size_t call = 0;
    for (std::uint32_t repeat = 0; repeat < NOOFREPEATS; ++repeat)
        for (std::uint32_t run = 0; run < runs; ++run)
            for (std::uint32_t k = 0; k < count; ++k) {
                const TCall& there = RecordedCalls[call++];
                const TCall& back = RecordedCalls[call++];
                ASSERT_EQ(there.Dest, (*c.Destination)[k]) << "call " << call - 2;
                ASSERT_EQ(there.Source, (*c.Source)[k]) << "call " << call - 2;
                ASSERT_EQ(back.Dest, (*c.Source)[k]) << "call " << call - 1;
                ASSERT_EQ(back.Source, (*c.Destination)[k]) << "call " << call - 1;
                // The very first call turns the destination into "A"s; from then on every
                // call copies "A"s over "A"s of the same length.
                const std::string as(c.FirstLength + k, 'A');
                ASSERT_EQ(there.SourceText, as) << "call " << call - 2;
                ASSERT_EQ(back.SourceText, as) << "call " << call - 1;
            }
}

INSTANTIATE_TEST_SUITE_P(Cases, SubBenchmarkThereAndBack,
                         ::testing::Values(TThereAndBackCase{{"Sub1"},
                                                             &SubBenchmark1,
                                                             &SourceStringArraySubBench1,
                                                             &DestinationStringArraySubBench1,
                                                             1},
                                           TThereAndBackCase{{"Sub2"},
                                                             &SubBenchmark2,
                                                             &SourceStringArraySubBench2,
                                                             &DestinationStringArraySubBench2,
                                                             31}),
                         CaseName());

// What both buffers hold when the k-th string (lengths 49, 47, ...) is copied: the marks of
// the strings before it around the string itself, codes k + 1 .. 49 - k.
std::string ExpectedSource(std::uint32_t k) {
    std::string buffer(MAXSTRLENSUBBENCH3, '?');
    for (std::uint32_t i = 0; i < MAXSTRLENSUBBENCH3; ++i)
        buffer[i] = i < k ? 'D' : i > 49 - k ? 'A' : i == 49 - k ? 0 : static_cast<char>(i + 1);
    return buffer;
}

std::string ExpectedDest(std::uint32_t k) {
    std::string buffer(MAXSTRLENSUBBENCH3, '?');
    for (std::uint32_t i = 0; i < MAXSTRLENSUBBENCH3; ++i)
        buffer[i] = i < k         ? 'C'
                    : i > 49 - k  ? 'B'
                    : i == 49 - k ? 0
                    : k == 0      ? 'X'                  // still the preparation's fill
                                  : static_cast<char>(i + 1); // left by the previous copy
    return buffer;
}

TEST_F(SubBenchmarks, ThreeCopiesTwentyLengthsAtTwentyOffsets) {
    const std::uint32_t runs = 2;
    SetNoOfRuns(runs);
    StrCopyFunction = &RecordingStrCopy;
    RecordBuffers = true;
    SubBenchmark3();
    ASSERT_EQ(RecordedCalls.size(), NOOFREPEATS * 20 * runs);
    std::size_t call = 0;
    for (std::uint32_t repeat = 0; repeat < NOOFREPEATS; ++repeat)
        for (std::uint32_t k = 0; k < 20; ++k)
            for (std::uint32_t run = 0; run < runs; ++run) {
                SCOPED_TRACE("repeat " + std::to_string(repeat) + ", string " + std::to_string(k) +
                             ", call " + std::to_string(run));
                const TCall& c = RecordedCalls[call++];
                ASSERT_EQ(c.Dest, DestinationArraySubBench3 + k);
                ASSERT_EQ(c.Source, SourceArraySubBench3 + k);
                ASSERT_EQ(c.SourceText.size(), 49 - 2 * k);
                ASSERT_EQ(c.SourceBuffer, ExpectedSource(k));
                if (run == 0) {
                    ASSERT_EQ(c.DestBuffer, ExpectedDest(k));
                }
            }
    EXPECT_EQ(RecordedCalls.back().SourceText.size(), 11u);
}

// The last string leaves its marks and its copy: nothing outside indices 0 to 49 was written,
// which the guarded build also checks at each buffer's footer when the data is released.
TEST_F(SubBenchmarks, ThreeLeavesBothBuffersAsItsLastStep) {
    static int reports = 0;
    reports = 0;
    SetMemoryReportHook([](const char*) { ++reports; });
    SubBenchmark3();
    std::string source(MAXSTRLENSUBBENCH3, '?'), dest(MAXSTRLENSUBBENCH3, '?');
    for (std::uint32_t i = 0; i < MAXSTRLENSUBBENCH3; ++i) {
        const char middle = static_cast<char>(i + 1);
        source[i] = i < 20 ? 'D' : i >= 30 ? 'A' : middle;
        dest[i] = i < 20 ? 'C' : i >= 30 ? 'B' : middle;
    }
    EXPECT_EQ(std::string(SourceArraySubBench3, MAXSTRLENSUBBENCH3), source);
    EXPECT_EQ(std::string(DestinationArraySubBench3, MAXSTRLENSUBBENCH3), dest);
    ReleaseBenchmarkData();
    SetMemoryReportHook(nullptr);
    EXPECT_EQ(reports, 0);
}

// Without the data a sub-benchmark would read through null pointers, which would look like a
// fault of the candidate; it says what is missing instead, before it reads the counter.
TEST_F(SubBenchmarks, BeforeTheDataIsCreatedRaiseBenchmarkDataNotCreated) {
    ReleaseBenchmarkData();
    TScriptedCounter::Install(10000000, {100});
    for (auto subBenchmark : {&SubBenchmark1, &SubBenchmark2, &SubBenchmark3}) {
        try {
            subBenchmark();
            ADD_FAILURE() << "no exception";
        } catch (const EBenchmarkFailure& e) {
            EXPECT_STREQ(e.what(), "Benchmark data not created");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "raised " << e.what();
        }
    }
    EXPECT_EQ(TScriptedCounter::FrequencyReads + TScriptedCounter::Reads, 0);
}

TEST_F(SubBenchmarks, ProcessorFaultLeavesAsException) {
    StrCopyFunction = &FaultingStrCopy;
    for (auto subBenchmark : {&SubBenchmark1, &SubBenchmark2, &SubBenchmark3})
        EXPECT_THROW(subBenchmark(), EProcessorFault);
}

} // namespace
