// The suite's reasons: test 1's three ways of failing each get a message of their own, and a
// fault in test 16 names its case.
#include "SuiteVerdict.h"
#include "FaultyRoutines.h"
#include "StrCopyContract.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

struct TCauseCase {
    const char* Name;
    TStrCopyFunction Routine;
    const char* Message;
};

class Validate1Causes : public ::testing::TestWithParam<TCauseCase> {};

TEST_P(Validate1Causes, EachHasAMessageOfItsOwn) {
    const TStrCopyFunction saved = StrCopyFunction;
    StrCopyFunction = GetParam().Routine;
    const TSuiteVerdict verdict = ValidateWithReason();
    StrCopyFunction = saved;
    EXPECT_FALSE(verdict.Passed);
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

} // namespace
