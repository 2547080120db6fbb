// The contract check at the edge of every range it promises (README: every length 0-79 at every
// source and destination offset 0-15, Source = Dest + k for k = 0 ... 16, EBX, ESI, EDI, EBP,
// ESP, the direction flag and the x87/MMX state after every call): one fixture per edge that
// breaks the contract there and nowhere else, so a check that stops one short of an edge, or
// leaves out a register, answers OK for it.
#include "tests/support/FaultyRoutines.h"
#include "tests/support/TestSupport.h"
#include "validation/ContractCheck.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The longest length of the exact-copy check, as README documents it.
constexpr unsigned LongestLength = 79;

unsigned Offset16(const void* P) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(P) & 15);
}

unsigned Length(const char* S) {
    unsigned n = 0;
    while (S[n] != 0)
        ++n;
    return n;
}

// A correct byte copy that, where Breaks(Dest, Source) holds, also writes 'Z' (5A) on the byte
// behind the copied terminator.
template <bool (*Breaks)(const char*, const char*)>
STRCOPY_ROUTINE CopyBreakingWhere(char* Dest, const char* Source) {
    const bool breaks = Breaks(Dest, Source);
    const unsigned n = Length(Source);
    for (unsigned i = 0; i <= n; ++i)
        Dest[i] = Source[i];
    if (breaks)
        Dest[n + 1] = 'Z';
    return Dest;
}

bool SourceOffset0(const char*, const char* S) {
    return Offset16(S) == 0;
}
bool SourceOffset15(const char*, const char* S) {
    return Offset16(S) == 15;
}
bool DestOffset0(const char* D, const char*) {
    return Offset16(D) == 0;
}
bool DestOffset15(const char* D, const char*) {
    return Offset16(D) == 15;
}
bool Empty(const char*, const char* S) {
    return S[0] == 0;
}
bool Longest(const char*, const char* S) {
    return Length(S) == LongestLength;
}
bool SameAddress(const char* D, const char* S) {
    return S == D;
}
bool SourceSixteenAbove(const char* D, const char* S) {
    return S == D + 16;
}

struct TEdgeCase : NamedCase {
    TStrCopyFunction Routine;
    // The check that holds the edge and the first violation the whole contract check reports.
    const char* Check;
    const char* FirstViolation;
    // The one check that reaches the edge, and a text every violation it finds holds: the
    // fixture breaks the contract at this edge only.
    TFailures (*EdgeCheck)(TStrCopyFunction, unsigned);
    const char* EveryViolation;
};

class ContractEdge : public ::testing::TestWithParam<TEdgeCase> {
protected:
    // The MMX fixture leaves the x87/MMX registers in use, and the check hands them back so;
    // empty them for the tests that run after it in this process.
    void TearDown() override { asm volatile("emms"); }
};

TEST_P(ContractEdge, IsReachedByTheCheck) {
    const TEdgeCase& c = GetParam();
    const TContractViolation v = FirstContractViolation(c.Routine);
    EXPECT_EQ(v.Check, c.Check) << v.Message;
    EXPECT_EQ(v.Message.rfind(c.FirstViolation, 0), 0u)
        << "found: " << (v.Message.empty() ? "nothing (OK)" : v.Message);
    const TFailures all = c.EdgeCheck(c.Routine, 1000000);
    ASSERT_FALSE(all.empty());
    for (const std::string& f : all)
        ASSERT_NE(f.find(c.EveryViolation), std::string::npos) << f;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ContractEdge,
    ::testing::Values(
        TEdgeCase{{"SourceOffset0"},
                  CopyBreakingWhere<SourceOffset0>,
                  "copies",
                  "length 0, source offset 0, dest offset 0: byte 1 of Dest is 5A, expected CC",
                  CheckCopies,
                  ", source offset 0, "},
        TEdgeCase{{"SourceOffset15"},
                  CopyBreakingWhere<SourceOffset15>,
                  "copies",
                  "length 0, source offset 15, dest offset 0: byte 1 of Dest is 5A, expected CC",
                  CheckCopies,
                  ", source offset 15, "},
        TEdgeCase{{"DestOffset0"},
                  CopyBreakingWhere<DestOffset0>,
                  "copies",
                  "length 0, source offset 0, dest offset 0: byte 1 of Dest is 5A, expected CC",
                  CheckCopies,
                  ", dest offset 0: "},
        TEdgeCase{{"DestOffset15"},
                  CopyBreakingWhere<DestOffset15>,
                  "copies",
                  "length 0, source offset 0, dest offset 15: byte 1 of Dest is 5A, expected CC",
                  CheckCopies,
                  ", dest offset 15: "},
        TEdgeCase{{"Length0"},
                  CopyBreakingWhere<Empty>,
                  "copies",
                  "length 0, source offset 0, dest offset 0: byte 1 of Dest is 5A, expected CC",
                  CheckCopies,
                  "length 0, "},
        TEdgeCase{{"LongestLength"},
                  CopyBreakingWhere<Longest>,
                  "copies",
                  "length 79, source offset 0, dest offset 0: byte 80 of Dest is 5A, expected CC",
                  CheckCopies,
                  "length 79, "},
        TEdgeCase{{"SourceIsDest"},
                  CopyBreakingWhere<SameAddress>,
                  "overlap",
                  "Source = Dest + 0, length 0, dest offset 0: byte 1 of Dest is 5A, expected CC",
                  CheckOverlap,
                  "Source = Dest + 0, "},
        TEdgeCase{{"SourceSixteenAboveDest"},
                  CopyBreakingWhere<SourceSixteenAbove>,
                  "overlap",
                  "Source = Dest + 16, length 0, dest offset 0: byte 1 of Dest is 5A, expected CC",
                  CheckOverlap,
                  "Source = Dest + 16, "},
        // The register fixtures damage their register for strings of 7 characters only.
        TEdgeCase{{"Ebx"},
                  Faulty_DamagesEbx,
                  "copies",
                  "length 7, source offset 0, dest offset 0: EBX changed to ",
                  CheckCopies,
                  ": EBX changed to "},
        TEdgeCase{{"Esi"},
                  Faulty_DamagesEsi,
                  "copies",
                  "length 7, source offset 0, dest offset 0: ESI changed to ",
                  CheckCopies,
                  ": ESI changed to "},
        TEdgeCase{{"Edi"},
                  Faulty_DamagesEdi,
                  "copies",
                  "length 7, source offset 0, dest offset 0: EDI changed to ",
                  CheckCopies,
                  ": EDI changed to "},
        TEdgeCase{{"Ebp"},
                  Faulty_DamagesEbp,
                  "copies",
                  "length 7, source offset 0, dest offset 0: EBP changed to ",
                  CheckCopies,
                  ": EBP changed to "},
        // RET 4: the stack pointer comes back 4 bytes too high.
        TEdgeCase{{"Esp"},
                  Faulty_DamagesEsp,
                  "copies",
                  "length 0, source offset 0, dest offset 0: ESP changed by 4",
                  CheckCopies,
                  ": ESP changed by 4"},
        TEdgeCase{{"DirectionFlag"},
                  Faulty_LeavesDirectionFlagSet,
                  "copies",
                  "length 0, source offset 0, dest offset 0: direction flag left set",
                  CheckCopies,
                  ": direction flag left set"},
        TEdgeCase{{"MmxState"},
                  Faulty_LeavesMmxState,
                  "copies",
                  "length 0, source offset 0, dest offset 0: x87/MMX registers left in use",
                  CheckCopies,
                  ": x87/MMX registers left in use"}),
    CaseName());

} // namespace
