// StrCopy_Nux_IA32_1 for an empty source, and against StrCopy_RVM_IA32_1, whose loop it repeats
// with a zero-extending load: for the caller the two must be indistinguishable.
//
// Every call copies a string whose terminator is the last byte before a no-access page into a
// destination whose Dest[n] is the last byte before another no-access page, with canary bytes in
// front of Dest: a read past the terminator or a write past Dest[n] faults, a write before Dest
// shows in the canaries.
#include "Catalogue.h"
#include "EntryNames.h"
#include "PageEndCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> NuxCopies = {"StrCopy_Nux_IA32_1_a", "StrCopy_Nux_IA32_1_b",
                                            "StrCopy_Nux_IA32_1_c", "StrCopy_Nux_IA32_1_d"};

class NuxEmptySource : public ::testing::TestWithParam<std::string> {};

TEST_P(NuxEmptySource, WritesOnlyTheTerminator) {
    TStrCopyFunction routine = RoutineNamed(GetParam());
    ASSERT_NE(routine, nullptr);
    TPageEndOutcome outcome = CopyAtPageEnds(routine, "");
    EXPECT_TRUE(outcome.Failures.empty()) << JoinFailures(outcome.Failures);
    EXPECT_EQ(outcome.Window, PageEndExpected(""));
}

INSTANTIATE_TEST_SUITE_P(Copies, NuxEmptySource, ::testing::ValuesIn(NuxCopies),
                         [](const auto& info) { return info.param; });

// The zero-extending load must not change what is copied, high characters included.
TEST(NuxByteLoop, GivesTheResultsOfTheRvmByteLoop) {
    std::string everyByte;
    for (int b = 255; b >= 1; --b)
        everyByte += static_cast<char>(b);
    const std::vector<std::string> inputs = {
        "", "a", "ab", "\x80", "\xFF\x01\x7F", everyByte, std::string(79, 'q')};
    TStrCopyFunction rvm = RoutineNamed("StrCopy_RVM_IA32_1_a");
    ASSERT_NE(rvm, nullptr);
    for (const std::string& text : inputs) {
        TPageEndOutcome reference = CopyAtPageEnds(rvm, text);
        EXPECT_TRUE(reference.Failures.empty()) << JoinFailures(reference.Failures);
        EXPECT_EQ(reference.Window, PageEndExpected(text)) << "length " << text.size();
        for (const std::string& name : NuxCopies) {
            TStrCopyFunction routine = RoutineNamed(name);
            ASSERT_NE(routine, nullptr) << name;
            TPageEndOutcome outcome = CopyAtPageEnds(routine, text);
            EXPECT_EQ(outcome.Failures, reference.Failures) << name << ", length " << text.size();
            EXPECT_EQ(outcome.Window, reference.Window) << name << ", length " << text.size();
        }
    }
}

} // namespace
