// Timed repeats checked by the parent: a routine that copies passes, one that copies nothing in
// the timed calls is named with the first repeat it skipped, and an answer given before every
// repeat was taken is not believed. The worker's side runs in this process, on a second mapping
// of the same memory, with a few passes per repeat.
#include "bench/CheckedRepeats.h"
#include "bench/BenchmarkData.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "bench/SubBenchmarks.h"
#include "candidates/ConfirmedCopies.h"
#include "candidates/StrCopyContract.h"

#include "tests/support/PlainRoutines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>
#include <unistd.h>

namespace {

using plain_routines::Copies;
using plain_routines::CopiesNothing;

class CheckedRepeats : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareRepeatChecks(Area.RepeatSection(), ConfirmationRandom());
        ASSERT_EQ(::dup2(Area.Descriptor(), ChildSharedMemoryFd), ChildSharedMemoryFd);
        ASSERT_TRUE(MapConfirmationArea());
        Saved = StrCopyFunction;
        SavedRuns = NoOfRuns();
        SetNoOfRuns(3);
    }
    void TearDown() override {
        UnmapConfirmationArea();
        StrCopyFunction = Saved;
        SetNoOfRuns(SavedRuns);
    }
    void Measure(TStrCopyFunction Routine) {
        StrCopyFunction = Routine;
        SubBenchmark1();
        SubBenchmark2();
        SubBenchmark3();
    }

    TConfirmationArea Area;
    TBenchmarkDataScope Data;
    TStrCopyFunction Saved = nullptr;
    std::uint32_t SavedRuns = 0;
};

TEST_F(CheckedRepeats, ARoutineThatCopiesIsConfirmedAndTheDataStaysAsBuilt) {
    Measure(Copies);
    Measure(Copies);
    EXPECT_EQ(ConfirmRepeatChecks(Area.RepeatSection(), 2), "");
    // The checks put the fixed strings back: 30 "A"s and 30 "B"s for the longest of Sub1.
    EXPECT_EQ(std::string(SourceStringArraySubBench1[29]), std::string(30, 'A'));
    EXPECT_EQ(std::string(DestinationStringArraySubBench1[29]), std::string(30, 'B'));
}

TEST_F(CheckedRepeats, ANewPreparationCountsTheRepetitionsAfresh) {
    Measure(Copies);
    PrepareRepeatChecks(Area.RepeatSection(), ConfirmationRandom());
    Measure(Copies);
    EXPECT_EQ(ConfirmRepeatChecks(Area.RepeatSection(), 1), "");
}

TEST_F(CheckedRepeats, ARepeatThatCopiedNothingIsNamed) {
    Measure(Copies);
    Measure(CopiesNothing);
    EXPECT_EQ(ConfirmRepeatChecks(Area.RepeatSection(), 2),
              "was timed without copying: Sub1, repetition 2, timed repeat 1: Dest does not hold "
              "the parent's content");
}

TEST_F(CheckedRepeats, AnAnswerBeforeTheRepeatsIsNotBelieved) {
    StrCopyFunction = Copies;
    SubBenchmark1();
    SubBenchmark2();
    EXPECT_EQ(ConfirmRepeatChecks(Area.RepeatSection(), 1),
              "answered before its checked timed repeats were made");
}

// Each repeat looked at twice, 5 ms apart at least, while it runs: a repeat reported faster
// than that is refused, one that took longer stands.
TEST_F(CheckedRepeats, ARepeatReportedFasterThanTheParentsClockAllowsIsRefused) {
    TRepeatWatch watch(Area.RepeatSection(), false);
    for (unsigned r = 1; r <= NOOFREPEATS; ++r) {
        BeginCheckedRepeat(1, r);
        watch.Look();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        watch.Look();
        EndCheckedRepeat(1, r);
    }
    watch.Look();
    EXPECT_GE(watch.AtLeastSeconds(0, 1, 1), 0.005);
    EXPECT_EQ(watch.AtLeastSeconds(0, 2, 1), 0.0); // never seen
    const std::string refused = BoundByTheParentsClock(watch, 0, 1, 1e-9);
    EXPECT_TRUE(
        std::regex_match(refused, std::regex("reported a timed repeat faster than the parent's "
                                             "clock allows: Sub1, repetition 1: 0.000 ms, while "
                                             "every repeat took at least [0-9]+[.][0-9]{3} ms")))
        << refused;
    EXPECT_EQ(BoundByTheParentsClock(watch, 0, 1, 10.0), "");
}

} // namespace
