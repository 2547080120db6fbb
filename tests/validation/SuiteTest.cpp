// The suite against the reference routine and against faulty fixtures, each failing where the
// suite is built to catch it.
#include "candidates/StrCopyContract.h"
#include "platform/FaultGuard.h"
#include "tests/support/FaultyRoutines.h"
#include "validation/ValidationSuite.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Runs test number n (1-based); an exception that leaves it counts as failed.
bool Passes(int n) {
    try {
        return ValidationTests[n - 1]();
    } catch (...) {
        return false;
    }
}

class SelectRoutine {
public:
    explicit SelectRoutine(TStrCopyFunction f) : Saved(StrCopyFunction) { StrCopyFunction = f; }
    ~SelectRoutine() { StrCopyFunction = Saved; }

private:
    TStrCopyFunction Saved;
};

TEST(Suite, ReferenceRoutinePassesEveryTest) {
    SelectRoutine use(&StrCopy);
    for (int n = 1; n <= 17; ++n)
        EXPECT_TRUE(ValidationTests[n - 1]()) << "Validate" << n;
    EXPECT_TRUE(ValidateComplete());
}

struct TFixtureCase {
    const char* Name;
    TStrCopyFunction Routine;
    int FirstFailing;          // the test at which ValidateComplete stops
    std::set<int> AlsoFailing; // further tests that reject it when run on their own
};

class SuiteRejects : public ::testing::TestWithParam<TFixtureCase> {};

TEST_P(SuiteRejects, Fixture) {
    const TFixtureCase& c = GetParam();
    SelectRoutine use(c.Routine);
    for (int n = 1; n < c.FirstFailing; ++n)
        EXPECT_TRUE(Passes(n)) << "Validate" << n;
    EXPECT_FALSE(Passes(c.FirstFailing)) << "Validate" << c.FirstFailing;
    for (int n : c.AlsoFailing)
        EXPECT_FALSE(Passes(n)) << "Validate" << n;
    EXPECT_FALSE(ValidateComplete());
}

// "Returns the end" returns the pointer just past the copied terminator; for the empty string
// of Validate1 that is Dest + 1, so Validate1 already rejects it.
INSTANTIATE_TEST_SUITE_P(
    Faults, SuiteRejects,
    ::testing::Values(
        TFixtureCase{"ReturnsSource", Faulty_ReturnsSource, 1, {5, 11, 12, 13, 14, 17}},
        TFixtureCase{"ReturnsEnd", Faulty_ReturnsEnd, 1, {5, 11, 12, 13, 14, 17}},
        TFixtureCase{"OmitsTerminator", Faulty_OmitsTerminator, 1, {2}},
        TFixtureCase{"CopiesBehindTerminator", Faulty_CopiesBehindTerminator, 1, {7, 8, 9, 10}},
        TFixtureCase{"WritesBehindTerminator", Faulty_WritesBehindTerminator, 8, {9, 10}},
        TFixtureCase{"ReadsWordsAcrossPage", Faulty_ReadsWordsAcrossPage, 16, {}},
        TFixtureCase{"CopiesBackwards", Faulty_CopiesBackwards, 15, {17}},
        TFixtureCase{"ReturnsNullOnOverlap", Faulty_ReturnsNullOnOverlap, 17, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Routines that fault, trap, never return or break the register contract: each is rejected, and
// the process goes on to validate the reference routine as passed.
struct TSurvivalCase {
    const char* Name;
    TStrCopyFunction Routine;
};

// The routine runs under a short time limit (the endless loop would otherwise take the full
// one), the reference routine under the normal limit.
class SuiteSurvives : public ::testing::TestWithParam<TSurvivalCase> {};

TEST_P(SuiteSurvives, RejectsTheRoutineAndPassesTheReferenceAfterwards) {
    {
        SelectRoutine use(GetParam().Routine);
        SetGuardTimeLimit(3);
        EXPECT_FALSE(ValidateComplete());
        SetGuardTimeLimit(DefaultGuardTimeLimit);
    }
    SelectRoutine use(&StrCopy);
    EXPECT_TRUE(ValidateComplete());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SuiteSurvives,
    ::testing::Values(TSurvivalCase{"ReturnsNullOnOverlap", Faulty_ReturnsNullOnOverlap},
                      TSurvivalCase{"Breakpoint", Faulty_Breakpoint},
                      TSurvivalCase{"SetsTrapFlag", Faulty_SetsTrapFlag},
                      TSurvivalCase{"EndlessLoopOnOneLength", Faulty_EndlessLoopOnOneLength},
                      TSurvivalCase{"DamagesEbx", Faulty_DamagesEbx},
                      TSurvivalCase{"DamagesEsi", Faulty_DamagesEsi},
                      TSurvivalCase{"DamagesEdi", Faulty_DamagesEdi},
                      TSurvivalCase{"DamagesEbp", Faulty_DamagesEbp},
                      TSurvivalCase{"DamagesEsp", Faulty_DamagesEsp},
                      TSurvivalCase{"LeavesDirectionFlagSet", Faulty_LeavesDirectionFlagSet}),
    [](const auto& info) { return std::string(info.param.Name); });

// Counts the no-access mappings of the process: a protection left behind splits a mapping.
int NoAccessMappings() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    int n = 0;
    while (std::getline(maps, line))
        n += line.find(" ---p ") != std::string::npos;
    return n;
}

TEST(Suite, PageTestRestoresProtectionWhenTheCandidateFaults) {
    int before = NoAccessMappings();
    {
        SelectRoutine use(Faulty_ReadsWordsAcrossPage);
        EXPECT_THROW(Validate16(), std::exception);
    }
    EXPECT_EQ(NoAccessMappings(), before);
    SelectRoutine use(&StrCopy);
    EXPECT_TRUE(Validate16());
    EXPECT_EQ(NoAccessMappings(), before);
}

TEST(Suite, NextCandidateRunsNormallyAfterAFault) {
    {
        SelectRoutine use(Faulty_ReadsWordsAcrossPage);
        EXPECT_FALSE(ValidateComplete());
    }
    SelectRoutine use(&StrCopy);
    EXPECT_TRUE(ValidateComplete());
}

} // namespace
