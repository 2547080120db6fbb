// The contract check's reach beyond the suite: distances up to 16, pointer pairs both 2 modulo 4,
// the register-checking call in every check, and the first violation with its circumstances.
#include "validation/ContractCheck.h"
#include "tests/support/FaultyRoutines.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

std::uintptr_t Address(const void* P) {
    return reinterpret_cast<std::uintptr_t>(P);
}

STRCOPY_ROUTINE CopyBytes(char* Dest, const char* Source) {
    char* d = Dest;
    while ((*d++ = *Source++) != 0) {
    }
    return Dest;
}

// Copies from the end towards the start when Source lies 10 to 16 bytes above Dest, which
// ruins an overlapping copy at those distances only.
STRCOPY_ROUTINE BackwardsAtLongDistances(char* Dest, const char* Source) {
    const std::uintptr_t distance = Address(Source) - Address(Dest);
    if (Source < Dest || distance < 10 || distance > 16)
        return CopyBytes(Dest, Source);
    std::size_t n = 0;
    while (Source[n] != 0)
        ++n;
    for (std::size_t i = n + 1; i-- > 0;)
        Dest[i] = Source[i];
    return Dest;
}

// Loads 4 bytes at a time from Source when both pointers are 2 modulo 4: each load straddles
// two aligned blocks, so the last one reaches 2 bytes past the block of the terminator.
STRCOPY_ROUTINE WordsWhenBothHalfAligned(char* Dest, const char* Source) {
    if ((Address(Dest) & 3) != 2 || (Address(Source) & 3) != 2)
        return CopyBytes(Dest, Source);
    char* d = Dest;
    for (;; Source += 4) {
        volatile std::uint32_t block;
        std::memcpy(const_cast<std::uint32_t*>(&block), Source, 4);
        for (int i = 0; i < 4; ++i) {
            const char c = static_cast<char>(block >> (8 * i));
            *d++ = c;
            if (c == 0)
                return Dest;
        }
    }
}

struct TViolationCase {
    const char* Name;
    TStrCopyFunction Routine;
    const char* Check;
    const char* Found; // text of the first violation
};

class FirstViolation : public ::testing::TestWithParam<TViolationCase> {};

TEST_P(FirstViolation, NamesTheCheckAndTheCase) {
    const TContractViolation v = FirstContractViolation(GetParam().Routine);
    EXPECT_EQ(v.Check, GetParam().Check) << v.Message;
    EXPECT_NE(v.Message.find(GetParam().Found), std::string::npos) << v.Message;
}

INSTANTIATE_TEST_SUITE_P(
    Routines, FirstViolation,
    ::testing::Values(
        TViolationCase{"ReturnsSource", Faulty_ReturnsSource, "copies",
                       "length 0, source offset 0, dest offset 0: returned"},
        TViolationCase{"CopiesBehind", Faulty_CopiesBehindTerminator, "copies",
                       "length 0, source offset 0, dest offset 0: byte 1 of Dest is 51"},
        TViolationCase{"ReadsAcrossPage", Faulty_ReadsWordsAcrossPage, "page boundaries",
                       "terminator on the last byte before a no-access page, length "},
        TViolationCase{"Backwards", Faulty_CopiesBackwards, "overlap", "Source = Dest + 1, "},
        TViolationCase{"BackwardsFar", BackwardsAtLongDistances, "overlap",
                       "Source = Dest + 10, length 10, dest offset 0: byte 0 of Dest"},
        // Both pointers lie 2 modulo 4 where the copy ends on the last byte of a page.
        TViolationCase{"HalfAlignedWords", WordsWhenBothHalfAligned, "page boundaries",
                       "terminator on the last byte before a no-access page, length 1, copy "
                       "ending on the last byte of a page: Access violation: read"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FirstViolation, EmptyForARoutineThatKeepsTheContract) {
    const TContractViolation v = FirstContractViolation(CopyBytes);
    EXPECT_EQ(v.Check, "");
    EXPECT_EQ(v.Message, "");
}

// Away from page ends the half-aligned loads do no harm; at a page end the pair check finds
// them for every length, with the terminator anywhere in the page's last aligned block.
TEST(HalfAlignedPairs, FindWhatTheCopiesAndOverlapsMiss) {
    EXPECT_EQ(CheckCopies(WordsWhenBothHalfAligned, 1), TFailures{});
    EXPECT_EQ(CheckOverlap(WordsWhenBothHalfAligned, 1), TFailures{});
    const TFailures failures = CheckHalfAlignedPairs(WordsWhenBothHalfAligned, 1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().rfind("Source and Dest both 2 modulo 4 at a page end, length 0, "
                                     "source offset 14, dest offset 14: Access violation: read",
                                     0),
              0u)
        << failures.front();
    EXPECT_EQ(CheckHalfAlignedPairs(CopyBytes, 1), TFailures{});
}

// Every check calls through the register-checking thunk, so a routine that damages EBX is
// reported by each of them and never runs the checker's own code with it.
struct TCheckCase : NamedCase {
    TFailures (*Run)(TStrCopyFunction, unsigned);
};

class DamagedRegisters : public ::testing::TestWithParam<TCheckCase> {};

TEST_P(DamagedRegisters, AreReportedByEveryCheck) {
    const TFailures failures = GetParam().Run(Faulty_ClobbersRegisters, 3);
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures.front().find("EBX changed"), std::string::npos) << failures.front();
}

INSTANTIATE_TEST_SUITE_P(Checks, DamagedRegisters,
                         ::testing::Values(TCheckCase{{"Copies"}, CheckCopies},
                                           TCheckCase{{"PageBoundaries"}, CheckPageBoundaries},
                                           TCheckCase{{"Overlap"}, CheckOverlap},
                                           TCheckCase{{"HalfAlignedPairs"}, CheckHalfAlignedPairs}),
                         CaseName());

TEST(ContractCheck, StopsAtMaxFailures) {
    EXPECT_EQ(CheckCopies(Faulty_CopiesBehindTerminator, 4).size(), 4u);
    EXPECT_EQ(CheckOverlap(Faulty_CopiesBackwards, 1).size(), 1u);
}

} // namespace
