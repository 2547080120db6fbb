// The suite's reasons: test 1's three ways of failing each get a message of their own, and a
// fault in test 16 names its case.
#include "validation/SuiteVerdict.h"
#include "candidates/StrCopyContract.h"
#include "tests/support/FaultyRoutines.h"

#include <gtest/gtest.h>
#include <regex>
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

// A routine that reads words past the terminator faults at its first call of test 16: the
// empty string whose terminator is two bytes before the no-access page (the last byte of the
// page is zero too), copied onto itself. The dword read at that terminator reaches the first
// byte of the no-access page, a page boundary.
TEST(Validate16Fault, NamesItsCase) {
    const TStrCopyFunction saved = StrCopyFunction;
    StrCopyFunction = &Faulty_ReadsWordsAcrossPage;
    const TSuiteVerdict verdict = ValidateWithReason();
    StrCopyFunction = saved;
    EXPECT_FALSE(verdict.Passed);
    EXPECT_EQ(verdict.FailedTest, 16);
    EXPECT_TRUE(std::regex_match(
        verdict.Message,
        std::regex("Validate16: length 0, terminator 2 bytes before a no-access page, Source 2 "
                   "bytes before it, Dest = Source: Access violation: read of address "
                   "0x[0-9A-F]{5}000")))
        << verdict.Message;
}

// A fault elsewhere names the test's case before what happened: a breakpoint traps at the
// first call of test 1; EBX damaged after a string of 7 characters is met in test 6.
TEST(SuiteFault, NamesTheCaseOfItsTest) {
    const struct {
        TStrCopyFunction Routine;
        int Test;
        const char* Pattern;
    } cases[] = {
        {&Faulty_Breakpoint, 1,
         "Validate1: length 0, Source at a 16-byte boundary, Dest 2 bytes after it: .+"},
        {&Faulty_DamagesEbx, 6,
         "Validate6: lengths 1 to 4000, Source at a 16-byte boundary, Dest 4001 bytes after "
         "it: .*EBX.*"},
    };
    for (const auto& c : cases) {
        const TStrCopyFunction saved = StrCopyFunction;
        StrCopyFunction = c.Routine;
        const TSuiteVerdict verdict = ValidateWithReason();
        StrCopyFunction = saved;
        EXPECT_EQ(verdict.FailedTest, c.Test) << verdict.Message;
        EXPECT_TRUE(std::regex_match(verdict.Message, std::regex(c.Pattern))) << verdict.Message;
    }
}

} // namespace
