// The RVM byte loops at the points where their unrolled iterations end, for an empty source, and
// the twin StrCopy_RVM_IA32_3 against StrCopy_RVM_IA32_2.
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
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Copies(const std::string& Family, unsigned Count) {
    std::vector<std::string> names;
    for (unsigned c = 0; c < Count; ++c)
        names.push_back(Family + "_" + static_cast<char>('a' + c));
    return names;
}

// Characters with the top bit set, so a signed compare or a sign-extending load would show.
std::string HighText(std::size_t Length) {
    std::string text;
    for (std::size_t i = 0; i < Length; ++i)
        text += static_cast<char>(0xFF - i % 255);
    return text;
}

struct TUnrolledFamily {
    const char* Family;
    unsigned Copies;
    unsigned BytesPerIteration;
};

void PrintTo(const TUnrolledFamily& Family, std::ostream* Out) {
    *Out << Family.Family;
}

class RvmIterationEnds : public ::testing::TestWithParam<TUnrolledFamily> {};

// One byte short of, exactly at and one byte past the end of the first two iterations: the
// terminator lands on the last step of an iteration, on the test that closes it (for
// StrCopy_RVM_Pas_13 the extra compare after the eighth step) and on the first step of the next.
TEST_P(RvmIterationEnds, CopiesExactly) {
    const TUnrolledFamily& family = GetParam();
    for (const std::string& name : Copies(family.Family, family.Copies)) {
        TStrCopyFunction routine = RoutineNamed(name);
        ASSERT_NE(routine, nullptr) << name;
        for (unsigned iterations = 1; iterations <= 2; ++iterations)
            for (int delta = -1; delta <= 1; ++delta) {
                std::size_t length = iterations * family.BytesPerIteration + delta;
                std::string text = HighText(length);
                TPageEndOutcome outcome = CopyAtPageEnds(routine, text);
                EXPECT_TRUE(outcome.Failures.empty()) << name << ", length " << length << ":\n"
                                                      << JoinFailures(outcome.Failures);
                EXPECT_EQ(outcome.Window, PageEndExpected(text)) << name << ", length " << length;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, RvmIterationEnds,
                         ::testing::Values(TUnrolledFamily{"StrCopy_RVM_Pas_13", 2, 8},
                                           TUnrolledFamily{"StrCopy_RVM_IA32_1", 4, 1},
                                           TUnrolledFamily{"StrCopy_RVM_IA32_2", 4, 2},
                                           TUnrolledFamily{"StrCopy_RVM_IA32_3", 4, 2},
                                           TUnrolledFamily{"StrCopy_RVM_IA32_4", 4, 3},
                                           TUnrolledFamily{"StrCopy_RVM_IA32_5", 4, 2}),
                         [](const auto& info) { return std::string(info.param.Family); });

std::vector<std::string> AllRvmCopies() {
    std::vector<std::string> all = Copies("StrCopy_RVM_Pas_13", 2);
    for (const char* family : {"StrCopy_RVM_IA32_1", "StrCopy_RVM_IA32_2", "StrCopy_RVM_IA32_3",
                               "StrCopy_RVM_IA32_4", "StrCopy_RVM_IA32_5"})
        for (const std::string& name : Copies(family, 4))
            all.push_back(name);
    return all;
}

class RvmEmptySource : public ::testing::TestWithParam<std::string> {};

TEST_P(RvmEmptySource, WritesOnlyTheTerminator) {
    TStrCopyFunction routine = RoutineNamed(GetParam());
    ASSERT_NE(routine, nullptr);
    TPageEndOutcome outcome = CopyAtPageEnds(routine, "");
    EXPECT_TRUE(outcome.Failures.empty()) << JoinFailures(outcome.Failures);
    EXPECT_EQ(outcome.Window, PageEndExpected(""));
}

INSTANTIATE_TEST_SUITE_P(Copies, RvmEmptySource, ::testing::ValuesIn(AllRvmCopies()),
                         [](const auto& info) { return info.param; });

// StrCopy_RVM_IA32_3 repeats StrCopy_RVM_IA32_2's bytes; from the caller's side every copy of
// either must leave the same bytes and the same result.
TEST(RvmTwins, IA32_3GivesTheResultsOfIA32_2) {
    std::string everyByte;
    for (int b = 1; b <= 255; ++b)
        everyByte += static_cast<char>(b);
    const std::vector<std::string> inputs = {"",           "a",       "ab",
                                             "abc",        "\x80",    "\xFF\x01\x7F",
                                             HighText(33), everyByte, std::string(79, 'z')};
    std::vector<std::string> twins = Copies("StrCopy_RVM_IA32_2", 4);
    for (const std::string& name : Copies("StrCopy_RVM_IA32_3", 4))
        twins.push_back(name);
    for (const std::string& text : inputs) {
        TPageEndOutcome reference = CopyAtPageEnds(RoutineNamed("StrCopy_RVM_IA32_2_a"), text);
        EXPECT_TRUE(reference.Failures.empty()) << JoinFailures(reference.Failures);
        EXPECT_EQ(reference.Window, PageEndExpected(text)) << "length " << text.size();
        for (const std::string& name : twins) {
            TStrCopyFunction routine = RoutineNamed(name);
            ASSERT_NE(routine, nullptr) << name;
            TPageEndOutcome outcome = CopyAtPageEnds(routine, text);
            EXPECT_EQ(outcome.Failures, reference.Failures) << name << ", length " << text.size();
            EXPECT_EQ(outcome.Window, reference.Window) << name << ", length " << text.size();
        }
    }
}

} // namespace
