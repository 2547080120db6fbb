// StrCopy_Nux_IA32_1 for an empty source, and against StrCopy_RVM_IA32_1, whose loop it repeats
// with a zero-extending load: for the caller the two must be indistinguishable.
//
// Every call copies a string whose terminator is the last byte before a no-access page into a
// destination whose Dest[n] is the last byte before another no-access page, with canary bytes in
// front of Dest: a read past the terminator or a write past Dest[n] faults, a write before Dest
// shows in the canaries.
#include "EntryNames.h"
#include "Catalogue.h"
#include "ContractHarness.h"
#include "FaultGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Lead = 16;
constexpr char Canary = static_cast<char>(0xCC);

const std::vector<std::string> NuxCopies = {"StrCopy_Nux_IA32_1_a", "StrCopy_Nux_IA32_1_b",
                                            "StrCopy_Nux_IA32_1_c", "StrCopy_Nux_IA32_1_d"};

std::string Expected(const std::string &Text) {
    return std::string(Lead, Canary) + Text + '\0';
}

struct TOutcome {
    std::string Window; // the canaries before Dest and Dest[0..n] after the call
    TFailures Failures; // faults and breaches of the machine contract, the result included
};

TOutcome CopyAtPageEnds(TStrCopyFunction Routine, const std::string &Text) {
    static TGuardedRegion sourcePage(4096), destPage(4096);
    std::size_t n = Text.size();
    char *source = sourcePage.End() - (n + 1);
    std::memcpy(source, Text.c_str(), n + 1);
    char *window = destPage.End() - (n + 1) - Lead;
    std::memset(window, Canary, Lead + n + 1);
    TOutcome outcome;
    try {
        GuardProcessorFaults(
            [&] { outcome.Failures = CheckMachineState(Routine, window + Lead, source); });
    } catch (const std::exception &e) {
        outcome.Failures.push_back(e.what());
    }
    outcome.Window.assign(window, Lead + n + 1);
    return outcome;
}

std::string Join(const TFailures &Failures) {
    std::string all;
    for (const auto &f : Failures)
        all += f + "\n";
    return all;
}

class NuxEmptySource : public ::testing::TestWithParam<std::string> {};

TEST_P(NuxEmptySource, WritesOnlyTheTerminator) {
    TStrCopyFunction routine = RoutineNamed(GetParam());
    ASSERT_NE(routine, nullptr);
    TOutcome outcome = CopyAtPageEnds(routine, "");
    EXPECT_TRUE(outcome.Failures.empty()) << Join(outcome.Failures);
    EXPECT_EQ(outcome.Window, Expected(""));
}

INSTANTIATE_TEST_SUITE_P(Copies, NuxEmptySource, ::testing::ValuesIn(NuxCopies),
                         [](const auto &info) { return info.param; });

// The zero-extending load must not change what is copied, high characters included.
TEST(NuxByteLoop, GivesTheResultsOfTheRvmByteLoop) {
    std::string everyByte;
    for (int b = 255; b >= 1; --b)
        everyByte += static_cast<char>(b);
    const std::vector<std::string> inputs = {
        "", "a", "ab", "\x80", "\xFF\x01\x7F", everyByte, std::string(79, 'q')};
    TStrCopyFunction rvm = RoutineNamed("StrCopy_RVM_IA32_1_a");
    ASSERT_NE(rvm, nullptr);
    for (const std::string &text : inputs) {
        TOutcome reference = CopyAtPageEnds(rvm, text);
        EXPECT_TRUE(reference.Failures.empty()) << Join(reference.Failures);
        EXPECT_EQ(reference.Window, Expected(text)) << "length " << text.size();
        for (const std::string &name : NuxCopies) {
            TStrCopyFunction routine = RoutineNamed(name);
            ASSERT_NE(routine, nullptr) << name;
            TOutcome outcome = CopyAtPageEnds(routine, text);
            EXPECT_EQ(outcome.Failures, reference.Failures) << name << ", length " << text.size();
            EXPECT_EQ(outcome.Window, reference.Window) << name << ", length " << text.size();
        }
    }
}

} // namespace
