// The suite's reasons: test 1's three ways of failing each get a message of their own.
#include "SuiteVerdict.h"
#include "FaultyRoutines.h"
#include "StrCopyContract.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Pairs a faulty routine with the full reason expected for it, prefix included. Name becomes the
// suffix of the test's name, so it must be unique and hold only letters, digits or underscores.
struct TCauseCase {
    const char* Name;
    TStrCopyFunction Routine;
    const char* Message;
};

class Validate1Causes : public ::testing::TestWithParam<TCauseCase> {};

TEST_P(Validate1Causes, EachHasAMessageOfItsOwn) {
    // ValidateWithReason takes no routine as argument, so the candidate is chosen through this
    // global; it is put back before the checks so that later tests in the process find the earlier
    // routine.
    const TStrCopyFunction saved = StrCopyFunction;
    StrCopyFunction = GetParam().Routine;
    const TSuiteVerdict verdict = ValidateWithReason();
    StrCopyFunction = saved;
    EXPECT_FALSE(verdict.Passed);
    // The number is 1 for every fixture here, so only the message tells the causes apart.
    EXPECT_EQ(verdict.FailedTest, 1);
    EXPECT_EQ(verdict.Message, GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Validate1Causes,
    ::testing::Values(
        TCauseCase{"ReturnsSource", &Faulty_ReturnsSource,
                   "Validate1 failed: empty source: Dest not returned"},
        TCauseCase{"OmitsTerminator", &Faulty_OmitsTerminator,
                   "Validate1 failed: empty source: no terminator written to Dest"},
        TCauseCase{"CopiesBehindTerminator", &Faulty_CopiesBehindTerminator,
                   "Validate1 failed: empty source: the byte behind the terminator copied to "
                   "Dest"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
