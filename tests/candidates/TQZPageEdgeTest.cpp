// What the TQZ routines load and store, made visible with a no-access page: a load of a block
// that lies in it faults, and a store that reaches into it faults without writing any of its
// bytes, so a byte left unchanged in front of the page shows that it belonged to a wider store.
//
// StrCopy_TQZ_PAS_4 finishes a string that ends within its first single bytes without loading
// a block. StrCopy_TQZ_IA32_9 stores the first four bytes as words and the terminator's block
// by width: a constant zero byte, a word, a word and a zero byte, or the whole block. Some
// destinations below are one byte too short on purpose, to catch the store that is too wide;
// the reference routine, which writes an odd Dest's first byte alone, shows the probe telling
// one byte store from a word store.
#include "platform/FaultGuard.h"
#include "tests/support/TestSupport.h"
#include "validation/ContractCheck.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct TEdgeCase : NamedCase {
    const char* Routine;
    unsigned Length;
    unsigned SourceFromEnd; // Source this many bytes before a no-access page; 0: 16-aligned buffer
    unsigned DestFromEnd;   // Dest this many bytes before a no-access page
    bool WriteFault;        // the call ends in a write fault at that page
    unsigned Written;       // leading bytes of Dest that hold the copy; the next one is untouched
};

class TQZPageEdge : public ::testing::TestWithParam<TEdgeCase> {};

TEST_P(TQZPageEdge, LoadsAndStores) {
    const TEdgeCase& c = GetParam();
    TStrCopyFunction routine = RoutineNamed(c.Routine);
    TGuardedRegion sourceRegion(4096), destRegion(4096);
    alignas(16) char buffer[64];
    std::memset(sourceRegion.Begin(), 'Q', sourceRegion.End() - sourceRegion.Begin());
    std::memset(buffer, 'Q', sizeof buffer);
    std::memset(destRegion.Begin(), CanaryByte, destRegion.End() - destRegion.Begin());
    char* source = c.SourceFromEnd ? sourceRegion.End() - c.SourceFromEnd : buffer;
    for (unsigned i = 0; i < c.Length; ++i)
        source[i] = static_cast<char>('a' + i);
    source[c.Length] = 0;
    char* dest = destRegion.End() - c.DestFromEnd;

    char* result = nullptr;
    bool writeFault = false;
    try {
        GuardProcessorFaults([&] { result = routine(dest, source); });
    } catch (const EProcessorFault& e) {
        ASSERT_TRUE(e.Write) << e.what();
        writeFault = true;
    }
    ASSERT_EQ(writeFault, c.WriteFault);
    if (!writeFault) {
        EXPECT_EQ(result, dest);
    }
    EXPECT_EQ(std::memcmp(dest, source, c.Written), 0);
    if (c.Written < c.DestFromEnd) {
        EXPECT_EQ(static_cast<unsigned char>(dest[c.Written]), CanaryByte)
            << "byte " << c.Written << " of Dest was written";
    }
    EXPECT_EQ(static_cast<unsigned char>(dest[-1]), CanaryByte);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TQZPageEdge,
    ::testing::Values(
        // An aligned source of 3 characters is done by the four single bytes before any
        // block: the next block lies in the no-access page.
        TEdgeCase{{"Pas4Length3LoadsNoBlock"}, "StrCopy_TQZ_PAS_4_a", 3, 4, 16, false, 4},
        TEdgeCase{{"Pas4Length3LoadsNoBlockCopyD"}, "StrCopy_TQZ_PAS_4_d", 3, 4, 16, false, 4},
        // With 4 characters the terminator's block is loaded, then finished in bytes: it is
        // not stored whole, or the store would reach into the page behind Dest[4].
        TEdgeCase{{"Pas4Length4FinishesInBytes"}, "StrCopy_TQZ_PAS_4_a", 4, 8, 5, false, 5},
        TEdgeCase{{"Ia32_9EmptyWritesOneByte"}, "StrCopy_TQZ_IA32_9_a", 0, 0, 1, false, 1},
        TEdgeCase{{"Ia32_9OneCharacterIsOneWordStore"}, "StrCopy_TQZ_IA32_9_a", 1, 0, 1, true, 0},
        TEdgeCase{
            {"Ia32_9OneCharacterIsOneWordStoreCopyC"}, "StrCopy_TQZ_IA32_9_c", 1, 0, 1, true, 0},
        TEdgeCase{{"ReferenceOneCharacterOddDestIsBytewise"}, "StrCopy", 1, 0, 1, true, 1},
        TEdgeCase{
            {"Ia32_9TwoCharactersEndWithZeroByte"}, "StrCopy_TQZ_IA32_9_a", 2, 0, 3, false, 3},
        TEdgeCase{
            {"Ia32_9ThreeCharactersSecondWordStore"}, "StrCopy_TQZ_IA32_9_a", 3, 0, 3, true, 2},
        TEdgeCase{{"Ia32_9LastBlockZeroByte"}, "StrCopy_TQZ_IA32_9_a", 4, 0, 5, false, 5},
        TEdgeCase{{"Ia32_9LastBlockWord"}, "StrCopy_TQZ_IA32_9_a", 5, 0, 5, true, 4},
        TEdgeCase{{"Ia32_9LastBlockWordAndZeroByte"}, "StrCopy_TQZ_IA32_9_a", 6, 0, 7, false, 7},
        TEdgeCase{{"Ia32_9LastBlockWhole"}, "StrCopy_TQZ_IA32_9_a", 7, 0, 7, true, 6}),
    CaseName());

} // namespace
