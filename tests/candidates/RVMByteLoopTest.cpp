// The RVM byte loops at the points where their unrolled iterations end.
//
// Every call copies a string whose terminator is the last byte before a no-access page into a
// destination whose Dest[n] is the last byte before another no-access page, with canary bytes in
// front of Dest: a read past the terminator or a write past Dest[n] faults, a write before Dest
// shows in the canaries.
#include "tests/candidates/PageEndCopy.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct TUnrolledFamily : NamedCase { // Name: the family
    unsigned Copies;
    unsigned BytesPerIteration;
};

class RvmIterationEnds : public ::testing::TestWithParam<TUnrolledFamily> {};

// One byte short of, exactly at and one byte past the end of the first two iterations: the
// terminator lands on the last step of an iteration, on the test that closes it (for
// StrCopy_RVM_Pas_13 the extra compare after the eighth step) and on the first step of the next.
TEST_P(RvmIterationEnds, CopiesExactly) {
    const TUnrolledFamily& family = GetParam();
    const std::vector<std::string> copies = CopiesOf(family.Name);
    ASSERT_EQ(copies.size(), family.Copies);
    for (const std::string& name : copies) {
        TStrCopyFunction routine = RoutineNamed(name);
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
                         ::testing::Values(TUnrolledFamily{{"StrCopy_RVM_Pas_13"}, 2, 8},
                                           TUnrolledFamily{{"StrCopy_RVM_IA32_1"}, 4, 1},
                                           TUnrolledFamily{{"StrCopy_RVM_IA32_2"}, 4, 2},
                                           TUnrolledFamily{{"StrCopy_RVM_IA32_3"}, 4, 2},
                                           TUnrolledFamily{{"StrCopy_RVM_IA32_4"}, 4, 3},
                                           TUnrolledFamily{{"StrCopy_RVM_IA32_5"}, 4, 2}),
                         CaseName());

} // namespace
