// Placement of the routines in this program: code lengths, entry offsets, byte-identical copies.
#include "sysinfo/ElfFile.h"
#include "tests/support/ExpectedLayout.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const std::map<std::string, TElfSymbol>& Symbols() {
    static const auto symbols = ReadElfSymbols("/proc/self/exe");
    return symbols;
}

TEST(Layout, SizesAndEntryOffsetsMatchTheTable) {
    auto failures = CheckLayout(Symbols(), MERIDIAN_GUARDED_BUILD ? 8 : 0);
    EXPECT_TRUE(failures.empty()) << JoinFailures(failures);
}

TEST(Layout, ReferenceRoutineIsPlacedForThisBuild) {
    auto it = Symbols().find("StrCopy");
    ASSERT_NE(it, Symbols().end());
    EXPECT_EQ(it->second.Size, 53u);
    EXPECT_EQ(AlignmentDigit(&StrCopy), MERIDIAN_GUARDED_BUILD ? '8' : '0');
}

// Every entry runs the routine its name says, and all copies of a family (and the
// twins) are the same bytes.
TEST(Layout, CatalogueNamesTheirRoutinesAndCopiesAreIdentical) {
    std::map<std::string, TStrCopyFunction> byName;
    for (const TCatalogueEntry& entry : Catalogue())
        byName[entry.Index == 0 ? "StrCopy" : entry.Name] = entry.Routine;
    auto code = [&](const std::string& name) {
        return reinterpret_cast<const unsigned char*>(byName.at(name));
    };
    for (const TFamilyLayout& family : ExpectedLayout()) {
        std::string first = CopyName(family, 0);
        ASSERT_TRUE(byName.count(first)) << first;
        for (unsigned c = 0; c < family.Offsets.size(); ++c) {
            std::string name = CopyName(family, c);
            ASSERT_TRUE(byName.count(name)) << name;
            // The address the catalogue holds is the symbol of that name.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(byName[name]) % 4096,
                      Symbols().at(name).Value % 4096)
                << name;
            EXPECT_EQ(std::memcmp(code(first), code(name), family.CodeLength), 0) << name;
        }
        if (family.TwinOf != nullptr) {
            // TwinOf names a family; its first copy stands for all of them.
            const auto twin = std::find_if(
                ExpectedLayout().begin(), ExpectedLayout().end(),
                [&](const TFamilyLayout& f) { return std::string(f.Family) == family.TwinOf; });
            ASSERT_NE(twin, ExpectedLayout().end()) << family.TwinOf;
            const std::string twinName = CopyName(*twin, 0);
            ASSERT_TRUE(byName.count(twinName)) << twinName;
            EXPECT_EQ(std::memcmp(code(first), code(twinName), family.CodeLength), 0)
                << first << " differs from " << twinName;
        }
    }
}

TEST(Layout, AlignmentDigitIsTheLastHexDigitOfTheAddress) {
    struct {
        std::uintptr_t Address;
        char Digit;
    } cases[] = {{0x08049000, '0'},
                 {0x0804900A, 'A'},
                 {0x0804900C, 'C'},
                 {0x0804900F, 'F'},
                 {0x08049004, '4'}};
    for (auto c : cases)
        EXPECT_EQ(AlignmentDigit(reinterpret_cast<TStrCopyFunction>(c.Address)), c.Digit);
}

} // namespace
