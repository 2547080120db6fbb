// Every catalogue routine held to the whole contract, and the harness shown to catch each kind
// of breach with a faulty fixture.
#include "tests/support/FaultyRoutines.h"
#include "tests/support/TestSupport.h"
#include "validation/ContractCheck.h"

#include <gtest/gtest.h>

namespace {

// Runs the contract checks in both directions: the first suite expects an empty failure list for
// each catalogue entry, the second expects a failure with a given text for each faulty fixture. An
// empty list from the first means little unless the second passes too, since a check that found
// nothing would also return one.
class CatalogueContract : public ::testing::TestWithParam<int> {};

TEST_P(CatalogueContract, HoldsTheWholeContract) {
    TStrCopyFunction routine = CatalogueEntry(GetParam()).Routine;
    TFailures failures = CheckContract(routine);
    EXPECT_TRUE(failures.empty()) << JoinFailures(failures);
}

INSTANTIATE_TEST_SUITE_P(Entries, CatalogueContract, ::testing::ValuesIn(AllEntries()),
                         EntryName());

struct THarnessCase : NamedCase {
    TStrCopyFunction Routine;
    TFailures (*Check)(TStrCopyFunction, unsigned);
    // Matched as a substring of the first failure only, so the order in which a check reports its
    // failures matters here.
    const char* Expected; // text in the first failure
};

// Gives CheckMachineState the signature the table needs; the unsigned argument is ignored. "abc"
// and its terminator take 4 of the 8 bytes, which leaves 4 spare behind the copy.
TFailures MachineCheck(TStrCopyFunction routine, unsigned) {
    alignas(4) char dest[8];
    return CheckMachineState(routine, dest, "abc");
}

class HarnessCatches : public ::testing::TestWithParam<THarnessCase> {};

TEST_P(HarnessCatches, Fixture) {
    const THarnessCase& c = GetParam();
    TFailures failures = c.Check(c.Routine, 10);
    // Must stop the test here, because front() on an empty list is undefined.
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures.front().find(c.Expected), std::string::npos) << JoinFailures(failures);
}

// The byte numbers fit an empty string: its terminator is byte 0 and the byte behind it is byte 1.
// A copy from the end first goes wrong at Source = Dest + 1: with "ab", storing the terminator in
// Dest[2] overwrites Source[1], the 'b', before it is read.
INSTANTIATE_TEST_SUITE_P(
    Faults, HarnessCatches,
    ::testing::Values(
        THarnessCase{{"ReturnsSource"}, Faulty_ReturnsSource, CheckCopies, "instead of Dest"},
        THarnessCase{{"OmitsTerminator"}, Faulty_OmitsTerminator, CheckCopies, "byte 0 of Dest"},
        THarnessCase{
            {"CopiesBehind"}, Faulty_CopiesBehindTerminator, CheckCopies, "byte 1 of Dest"},
        THarnessCase{
            {"WritesBehind"}, Faulty_WritesBehindTerminator, CheckCopies, "byte 1 of Dest is 21"},
        THarnessCase{{"ReadsAcrossPage"},
                     Faulty_ReadsWordsAcrossPage,
                     CheckPageBoundaries,
                     "Access violation: read"},
        THarnessCase{{"Backwards"}, Faulty_CopiesBackwards, CheckOverlap, "Source = Dest + 1"},
        THarnessCase{{"Registers"}, Faulty_ClobbersRegisters, MachineCheck, "EBX changed"},
        THarnessCase{{"Mmx"}, Faulty_LeavesMmxState, MachineCheck, "x87/MMX"}),
    CaseName());

TEST(HarnessCatches, DirectionFlagLeftSet) {
    TFailures failures = MachineCheck(Faulty_ClobbersRegisters, 10);
    bool direction = false;
    // Searches the whole list, because the same fixture's first failure is the EBX one expected in
    // the table above.
    for (const auto& f : failures)
        direction |= f.find("direction flag") != std::string::npos;
    EXPECT_TRUE(direction) << JoinFailures(failures);
}

} // namespace
