// StrCopy_Wep_IA32_4 is the reference routine under another name: each of its copies leaves the
// same bytes at Dest, and returns the same pointer, as StrCopy does for the same input.
#include "EntryNames.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Bytes(unsigned Length, unsigned First) {
    std::string s;
    for (unsigned i = 0; i < Length; ++i)
        s += static_cast<char>((First + i) % 255 + 1);
    return s;
}

// Strings that end at each exit of the reference routine (odd first byte, zero first byte of a
// word, zero second byte) and bytes at both ends of the word compare with 0xFF.
const std::string Inputs[] = {
    "",
    "a",
    "ab",
    "abc",
    "\xFF",
    "\xFF\x01",
    "\x01\xFF",
    "\x80\x7F",
    "\xFE\xFF\xFF",
    Bytes(15, 0),
    Bytes(16, 100),
    Bytes(17, 200),
    Bytes(31, 7),
    Bytes(32, 250),
    Bytes(33, 33),
    Bytes(255, 0),
    Bytes(256, 128),
};

TEST(WepTwin, EveryCopyGivesTheReferenceRoutinesResults) {
    std::vector<int> twins;
    for (int i : AllEntries())
        if (std::strncmp(CatalogueEntry(i).Name, "StrCopy_Wep_IA32_4_", 19) == 0)
            twins.push_back(i);
    ASSERT_EQ(twins.size(), 4u);

    constexpr unsigned Margin = 8;
    alignas(16) char source[2 + 256 + 1 + Margin];
    alignas(16) char reference[Margin + 4 + 256 + 1 + Margin];
    alignas(16) char twin[sizeof reference];
    for (int entry : twins)
        for (const std::string& input : Inputs)
            for (unsigned so = 0; so < 2; ++so)
                for (unsigned d_o = 0; d_o < 4; ++d_o) {
                    std::memset(source, 'Q', sizeof source); // junk behind the terminator
                    std::memcpy(source + so, input.c_str(), input.size() + 1);
                    std::memset(reference, 0xCC, sizeof reference);
                    std::memcpy(twin, reference, sizeof reference);
                    char* r = StrCopy(reference + Margin + d_o, source + so);
                    char* t = CatalogueEntry(entry).Routine(twin + Margin + d_o, source + so);
                    SCOPED_TRACE(std::string(CatalogueEntry(entry).Name) + ", length " +
                                 std::to_string(input.size()) + ", source offset " +
                                 std::to_string(so) + ", Dest offset " + std::to_string(d_o));
                    EXPECT_EQ(t - twin, r - reference);
                    EXPECT_EQ(std::memcmp(twin, reference, sizeof twin), 0);
                    // Agreement alone would let a fault shared by both pass.
                    EXPECT_EQ(
                        std::memcmp(reference + Margin + d_o, input.c_str(), input.size() + 1), 0);
                }
}

} // namespace
