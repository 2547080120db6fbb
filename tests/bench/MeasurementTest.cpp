// One measurement of the current candidate and its report line.
#include "tests/bench/BenchTestSupport.h"
#include "tests/support/TestSupport.h"

#include "bench/BenchmarkMeasurement.h"
#include "candidates/Catalogue.h"
#include "results/ReportLineShapes.h"
#include "tests/support/FaultyRoutines.h"

namespace {

using Measurement = TBenchTest;

// The script gives 312500 ticks at 10 MHz, which is 0.03125 seconds. Sub1 is 2500 x 0.03125 =
// 78.125, so 78. Bench adds the scores already rounded, 283; rounding the exact sum, 282.1875,
// would give 282.
TEST_F(Measurement, ReferenceRoutineGetsThreeScoresAndTheirSum) {
    TScriptedCounter::Install(10000000, {312500});
    const TBenchmarkResult result = MeasureCurrentCandidate();
    EXPECT_FALSE(result.Failed);
    EXPECT_EQ(result.Sub1, 78u);
    EXPECT_EQ(result.Sub2, 17u);  // 530 x 0.03125 = 16.5625
    EXPECT_EQ(result.Sub3, 188u); // 6000 x 0.03125 = 187.5, to the even neighbour
    EXPECT_EQ(result.Bench, 78u + 17u + 188u);
}

// At one tick a second the interval is a million seconds. Sub1 and Sub2 still fit in 32 bits, but
// Sub3's 6000000000 wraps to 1705032704, and the sum of the three stored scores, 4735032704, wraps
// once more.
TEST_F(Measurement, SumIsUnsigned32Bit) {
    TScriptedCounter::Install(1, {1000000});
    const TBenchmarkResult result = MeasureCurrentCandidate();
    ASSERT_FALSE(result.Failed);
    EXPECT_EQ(result.Sub1, 2500000000u);
    EXPECT_EQ(result.Sub2, 530000000u);
    EXPECT_EQ(result.Sub3, 1705032704u);
    EXPECT_EQ(result.Bench, 440065408u); // (2500 + 530 + 6000) x 10^6 modulo 2^32
}

struct TFailureCase : NamedCase {
    TStrCopyFunction Candidate;
    bool ScriptedCounter; // with a counter that runs backwards in sub-benchmark 2
};

class MeasurementFailure : public TBenchTest, public ::testing::WithParamInterface<TFailureCase> {};

// Whatever fails, the measurement gives the failed result, and the next one works.
TEST_P(MeasurementFailure, GivesTheFailedResultAndTheNextMeasurementWorks) {
    const TFailureCase& c = GetParam();
    StrCopyFunction = c.Candidate;
    if (c.ScriptedCounter)
        TScriptedCounter::Install(
            10000000, {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, -5});
    const TBenchmarkResult failed = MeasureCurrentCandidate();
    EXPECT_TRUE(failed.Failed);
    // The word Failed takes Sub1's column and the other three hold 99999, so a failed line has as
    // many fields as a good one.
    EXPECT_EQ(FormatBenchmarkLine("StrCopy_X_1_a", AlignmentDigit(c.Candidate), failed),
              std::string("StrCopy_X_1_a\t") + AlignmentDigit(c.Candidate) +
                  "\tFailed\t99999\t99999\t99999");

    // The counter and the candidate must both be put back first, or the second measurement would
    // meet the same fault again. Real times vary, so only the sum of the scores can be checked.
    RestorePlatformPerformanceCounter();
    StrCopyFunction = &StrCopy;
    const TBenchmarkResult next = MeasureCurrentCandidate();
    EXPECT_FALSE(next.Failed);
    EXPECT_EQ(next.Bench, next.Sub1 + next.Sub2 + next.Sub3);
    // The conversion to a string stops at the first null, so this holds only if the destination
    // has exactly 100 letters and then its terminator.
    EXPECT_EQ(std::string(DestinationStringArraySubBench2[69]), std::string(100, 'A'));
}

INSTANTIATE_TEST_SUITE_P(Cases, MeasurementFailure,
                         ::testing::Values(TFailureCase{{"Fault_at_once"}, &FaultingStrCopy, false},
                                           TFailureCase{{"Fault_in_sub_benchmark_3"},
                                                        &FaultingInSubBenchmark3StrCopy,
                                                        false},
                                           TFailureCase{{"Counter_wrapped"}, &StrCopy, true}),
                         CaseName());

struct TContractCase {
    const char* Name;
    TStrCopyFunction Candidate;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// TContractCase. Without it a failure would show the bytes of the struct.
void PrintTo(const TContractCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class MeasurementContract : public TBenchTest,
                            public ::testing::WithParamInterface<TContractCase> {};

// A candidate that breaks its register contract (each fixture for one string length of the
// benchmark data), traps or does not return gets the failed result from the check before the
// measurement: the counter is never read, so it was not timed. The next candidate is measured.
TEST_P(MeasurementContract, FailsUntimedAndTheNextMeasurementWorks) {
    StrCopyFunction = GetParam().Candidate;
    // Installed before the failing run for two reasons: it counts the reads, and it stays in place
    // afterwards, so the next candidate must score exactly 78.
    TScriptedCounter::Install(10000000, {312500});
    // The limit is what ends EndlessLoopOnOneLength. The default comes back before the next
    // candidate is measured, so that one runs under the usual limit.
    SetGuardTimeLimit(2);
    const TBenchmarkResult failed = MeasureCurrentCandidate();
    SetGuardTimeLimit(DefaultGuardTimeLimit);
    EXPECT_TRUE(failed.Failed);
    // Neither count can be negative, so a sum of zero means that the frequency was not read
    // either.
    EXPECT_EQ(TScriptedCounter::FrequencyReads + TScriptedCounter::Reads, 0);

    StrCopyFunction = &StrCopy;
    const TBenchmarkResult next = MeasureCurrentCandidate();
    EXPECT_FALSE(next.Failed);
    EXPECT_EQ(next.Sub1, 78u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeasurementContract,
    ::testing::Values(TContractCase{"DamagesEbx", Faulty_DamagesEbx},
                      TContractCase{"DamagesEsi", Faulty_DamagesEsi},
                      TContractCase{"DamagesEdi", Faulty_DamagesEdi},
                      TContractCase{"DamagesEbp", Faulty_DamagesEbp},
                      TContractCase{"DamagesEsp", Faulty_DamagesEsp},
                      TContractCase{"LeavesDirectionFlagSet", Faulty_LeavesDirectionFlagSet},
                      TContractCase{"Breakpoint", Faulty_Breakpoint},
                      TContractCase{"EndlessLoopOnOneLength", Faulty_EndlessLoopOnOneLength}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(BenchmarkLine, FieldsJoinedBySingleTabs) {
    // Each result is printed as stored, without adding up again. The third row's Bench is a
    // wrapped sum, 4294967295 + 1 + 2 modulo 2^32 = 2; in the last row Failed replaces the stored
    // Sub1 of 0.
    struct TCase {
        TBenchmarkResult Result;
        char Digit;
        const char* Line;
    } cases[] = {
        {{false, 78, 53, 600, 731}, '0', "StrCopy_RTL_IA32\t0\t78\t53\t600\t731"},
        {{false, 0, 0, 0, 0}, 'A', "StrCopy_RTL_IA32\tA\t0\t0\t0\t0"},
        {{false, 4294967295u, 1, 2, 2}, 'F', "StrCopy_RTL_IA32\tF\t4294967295\t1\t2\t2"},
        {{true, 0, 99999, 99999, 99999}, '8', "StrCopy_RTL_IA32\t8\tFailed\t99999\t99999\t99999"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatBenchmarkLine("StrCopy_RTL_IA32", c.Digit, c.Result), c.Line);
}

} // namespace
