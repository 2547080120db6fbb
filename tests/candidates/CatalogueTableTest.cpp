// The core's catalogue against the fixed table: every index holds the displayed name of the
// table, the routine whose symbol has that name, at the table's entry offset, with its family's
// code length.
#include "candidates/Catalogue.h"
#include "sysinfo/ElfFile.h"
#include "tests/support/FixedCatalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

const std::map<std::string, TElfSymbol>& Symbols() {
    static const auto symbols = ReadElfSymbols("/proc/self/exe");
    return symbols;
}

std::uintptr_t Address(TStrCopyFunction Routine) {
    return reinterpret_cast<std::uintptr_t>(Routine);
}

TEST(CatalogueTable, HoldsEveryNameInTheFixedOrder) {
    ASSERT_EQ(FixedEntries().size(), std::size_t(FixedEntryCount));
    ASSERT_EQ(CatalogueCount, FixedEntryCount);
    for (int i = 0; i < FixedEntryCount; ++i) {
        const TFixedEntry& expected = FixedEntries()[i];
        ASSERT_EQ(expected.Index, i);
        EXPECT_EQ(CatalogueEntry(i).Index, i);
        EXPECT_EQ(std::string(CatalogueEntry(i).Name), expected.Name) << "entry " << i;
    }
}

TEST(CatalogueTable, EachEntryRunsTheRoutineOfItsName) {
    // The program may be loaded anywhere; the reference routine gives the load bias.
    const auto reference = Symbols().find("StrCopy");
    ASSERT_NE(reference, Symbols().end());
    const std::uintptr_t bias = Address(&StrCopy) - reference->second.Value;
    ASSERT_EQ(CatalogueCount, FixedEntryCount);
    for (const TFixedEntry& expected : FixedEntries()) {
        const std::string symbol = FixedSymbolName(expected);
        const auto found = Symbols().find(symbol);
        ASSERT_NE(found, Symbols().end()) << symbol;
        EXPECT_EQ(Address(CatalogueEntry(expected.Index).Routine) - bias, found->second.Value)
            << "entry " << expected.Index << " does not hold " << symbol;
    }
}

TEST(CatalogueTable, EntryOffsetsAndCodeLengthsAreTheTables) {
    ASSERT_EQ(CatalogueCount, FixedEntryCount);
    for (const TFixedEntry& expected : FixedEntries()) {
        const TCatalogueEntry& entry = CatalogueEntry(expected.Index);
        const unsigned offset = FixedEntryOffset(expected, MERIDIAN_GUARDED_BUILD != 0);
        EXPECT_EQ(Address(entry.Routine) % 16, offset) << expected.Name;
        EXPECT_EQ(AlignmentDigit(entry.Routine), "0123456789ABCDEF"[offset]) << expected.Name;
        const auto found = Symbols().find(FixedSymbolName(expected));
        ASSERT_NE(found, Symbols().end()) << expected.Name;
        EXPECT_EQ(found->second.Size, FixedFamily(expected.Family).CodeLength) << expected.Name;
    }
}

} // namespace
