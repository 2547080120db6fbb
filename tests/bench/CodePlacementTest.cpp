// Running routines from copies of their code: where a copy lands, that every catalogue entry
// still keeps the contract from one, and how a comparison places its entries in each worker.
#include "bench/CodePlacement.h"
#include "bench/Comparison.h"
#include "bench/ComparisonOutput.h"
#include "candidates/Catalogue.h"
#include "platform/FaultGuard.h"
#include "tests/bench/BenchTestSupport.h"
#include "validation/ContractCheck.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

namespace {

std::uintptr_t Address(TStrCopyFunction Routine) {
    return reinterpret_cast<std::uintptr_t>(Routine);
}

int CatalogueIndex(const std::string& Name) {
    for (int i = 0; i < CatalogueCount; ++i)
        if (Name == CatalogueEntry(i).Name)
            return i;
    throw std::invalid_argument("no entry " + Name);
}

TEST(CodePlacement, ACopyKeepsTheEntryOffsetAndStandsAloneAmongTraps) {
    // StrCopy_TQZ_IA32_8_b sits at C modulo 16 (so also at 4 modulo 8): the copy must keep
    // its offset within 16 bytes, which a copy placed at 4 modulo 16 would not.
    const TComparisonEntry entry = ComparisonEntryOf(CatalogueIndex("StrCopy_TQZ_IA32_8_b"));
    ASSERT_GT(entry.CodeLength, 0u) << "the program does not export the routines' symbols";
    ASSERT_EQ(Address(entry.Routine) % 16, 0xCu);
    const std::uint32_t slots = TCodePlacement::Slots(entry.Routine, entry.CodeLength);
    ASSERT_EQ(slots, (4096 - Address(entry.Routine) % 16 - entry.CodeLength) / 16 + 1);
    TCodePlacement placement;
    std::set<std::uintptr_t> pages;
    for (std::uint32_t slot : {0u, 1u, 2u, 3u, slots - 1}) {
        const TStrCopyFunction copy = placement.Place(entry.Routine, entry.CodeLength, slot);
        const std::uintptr_t at = Address(copy);
        EXPECT_EQ(at % 16, Address(entry.Routine) % 16) << "slot " << slot;
        EXPECT_EQ(at % 4096, slot * 16 + Address(entry.Routine) % 16) << "slot " << slot;
        pages.insert(at / 4096);
        const auto* bytes = reinterpret_cast<const unsigned char*>(copy);
        EXPECT_EQ(
            std::memcmp(bytes, reinterpret_cast<const void*>(entry.Routine), entry.CodeLength), 0);
        // Everything else in the copy's pages is int3.
        const auto* page = reinterpret_cast<const unsigned char*>(at / 4096 * 4096);
        const std::size_t offset = at % 4096;
        std::size_t others = 0;
        for (std::size_t i = 0; i < 4096; ++i)
            if ((i < offset || i >= offset + entry.CodeLength) && page[i] != 0xCC)
                ++others;
        EXPECT_EQ(others, 0u) << "slot " << slot;
        char dest[40] = {};
        EXPECT_EQ(copy(dest, "placed elsewhere"), dest);
        EXPECT_STREQ(dest, "placed elsewhere");
    }
    EXPECT_EQ(pages.size(), 5u); // every copy in pages of its own
    EXPECT_THROW(placement.Place(entry.Routine, entry.CodeLength, slots), std::invalid_argument);
    EXPECT_THROW(placement.Place(entry.Routine, 0, 0), std::invalid_argument);
}

TEST(CodePlacement, RunningOffTheEndOfTheCopiedBytesTraps) {
    // Two nops and a ret, of which only the nops are copied: the copy runs into the int3s.
    static const unsigned char code[] = {0x90, 0x90, 0xC3};
    const auto routine = reinterpret_cast<TStrCopyFunction>(const_cast<unsigned char*>(code));
    TCodePlacement placement;
    const TStrCopyFunction copy = placement.Place(routine, 2, 7);
    char dest[4] = {};
    EXPECT_THROW(GuardProcessorFaults([&] { copy(dest, "x"); }), EProcessorFault);
}

// Each entry is checked at two places in different 64-byte line positions and page offsets:
// none of them may depend on where its bytes are.
TEST(CodePlacement, EveryCatalogueEntryKeepsTheWholeContractFromCopies) {
    TCodePlacement placement;
    for (int i = 0; i < CatalogueCount; ++i) {
        const TComparisonEntry entry = ComparisonEntryOf(i);
        ASSERT_GT(entry.CodeLength, 0u) << entry.Name;
        const std::uint32_t slots = TCodePlacement::Slots(entry.Routine, entry.CodeLength);
        for (std::uint32_t slot : {1u, slots - 2}) {
            const TStrCopyFunction copy = placement.Place(entry.Routine, entry.CodeLength, slot);
            const TFailures failures = CheckContract(copy, 3);
            EXPECT_TRUE(failures.empty())
                << entry.Name << " at slot " << slot << ": " << failures.front();
        }
    }
}

TEST_F(TBenchTest, AComparisonRunsItsEntriesFromCopiesAtOnePlacePerWorkerOnAMovedStack) {
    TComparisonRequest request;
    request.Entries = {ComparisonEntryOf(0),
                       ComparisonEntryOf(CatalogueIndex("StrCopy_TQZ_IA32_8_b")),
                       ComparisonEntryOf(CatalogueIndex("StrCopy_TQZ_IA32_8_c")),
                       TComparisonEntry{"inplace", &StrCopy, AlignmentDigit(&StrCopy), 0}};
    request.BudgetSeconds = 0.005;
    request.Workers = 8;
    request.Resamples = 20;
    const TComparisonResult result = RunComparison(request);
    ASSERT_EQ(result.Placements.size(), 8u);
    ASSERT_EQ(result.StackOffsets.size(), 8u);
    std::set<std::uint32_t> slots, stacks;
    for (int w = 0; w < 8; ++w) {
        const std::vector<std::uint32_t>& at = result.Placements[std::size_t(w)];
        ASSERT_EQ(at.size(), 4u);
        // The copies share one slot; their offsets differ only by their entry offsets.
        const std::uint32_t slot = (at[0] - Address(request.Entries[0].Routine) % 16) / 16;
        for (int e = 0; e < 3; ++e) {
            EXPECT_EQ(at[std::size_t(e)] % 16,
                      Address(request.Entries[std::size_t(e)].Routine) % 16);
            EXPECT_EQ((at[std::size_t(e)] - at[std::size_t(e)] % 16) / 16, slot) << "entry " << e;
        }
        // The place within a 64-byte line cycles with the worker's number.
        EXPECT_EQ(slot % 4, std::uint32_t(w % 4)) << "worker " << w;
        slots.insert(slot);
        // An entry without a code length runs where it is.
        EXPECT_EQ(at[3], Address(&StrCopy) % 4096);
        // The stack moves in 16-byte steps.
        EXPECT_EQ(result.StackOffsets[std::size_t(w)] % 16, result.StackOffsets[0] % 16);
        stacks.insert(result.StackOffsets[std::size_t(w)]);
    }
    EXPECT_GT(slots.size(), 4u); // the rest of the slot is drawn anew per worker
    EXPECT_GT(stacks.size(), 4u);
    const std::string text = ComparisonText(result);
    EXPECT_NE(text.find("not from copies at random places: inplace;"), std::string::npos) << text;

    request.PlaceCode = false;
    request.Workers = 2;
    const TComparisonResult inPlace = RunComparison(request);
    for (const std::vector<std::uint32_t>& at : inPlace.Placements)
        for (std::size_t e = 0; e < at.size(); ++e)
            EXPECT_EQ(at[e], Address(request.Entries[e].Routine) % 4096);
    // Forked workers without the shift all meet the caller's stack.
    EXPECT_EQ(inPlace.StackOffsets[0], inPlace.StackOffsets[1]);
}

} // namespace
