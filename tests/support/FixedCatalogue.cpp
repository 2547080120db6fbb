#include "tests/support/FixedCatalogue.h"

#include <stdexcept>

// Each row holds the index, the catalogue name, the family and the entry offset within a 16-byte
// block. The index equals the row's position, 0 to 74, and a new row has to keep that.
const std::vector<TFixedEntry>& FixedEntries() {
    // Copies of a family stand together in letter order, which ExpectedLayout relies on. Most
    // families have four copies at the four different offsets 0, 4, 8 and C. StrCopy_RVM_Pas_13
    // has only two, both at C, and the four of StrCopy_TQZ_IA32_9 all start at 0.
    static const std::vector<TFixedEntry> entries = {
        {0, "StrCopy_RTL_IA32", "StrCopy", 0x0},
        {1, "StrCopy_RVM_IA32_1_a", "StrCopy_RVM_IA32_1", 0xC},
        {2, "StrCopy_RVM_IA32_1_b", "StrCopy_RVM_IA32_1", 0x0},
        {3, "StrCopy_RVM_IA32_1_c", "StrCopy_RVM_IA32_1", 0x4},
        {4, "StrCopy_RVM_IA32_1_d", "StrCopy_RVM_IA32_1", 0x8},
        {5, "StrCopy_Nux_IA32_1_a", "StrCopy_Nux_IA32_1", 0x8},
        {6, "StrCopy_Nux_IA32_1_b", "StrCopy_Nux_IA32_1", 0xC},
        {7, "StrCopy_Nux_IA32_1_c", "StrCopy_Nux_IA32_1", 0x0},
        {8, "StrCopy_Nux_IA32_1_d", "StrCopy_Nux_IA32_1", 0x4},
        {9, "StrCopy_Wep_Pas_1_a", "StrCopy_Wep_Pas_1", 0x0},
        {10, "StrCopy_Wep_Pas_1_b", "StrCopy_Wep_Pas_1", 0x4},
        {11, "StrCopy_Wep_Pas_1_c", "StrCopy_Wep_Pas_1", 0x8},
        {12, "StrCopy_Wep_Pas_1_d", "StrCopy_Wep_Pas_1", 0xC},
        {13, "StrCopy_RVM_Pas_13_a", "StrCopy_RVM_Pas_13", 0xC},
        {14, "StrCopy_RVM_Pas_13_b", "StrCopy_RVM_Pas_13", 0xC},
        {15, "StrCopy_KY_IA32_5_a", "StrCopy_KY_IA32_5", 0x8},
        {16, "StrCopy_KY_IA32_5_b", "StrCopy_KY_IA32_5", 0xC},
        {17, "StrCopy_KY_IA32_5_c", "StrCopy_KY_IA32_5", 0x0},
        {18, "StrCopy_KY_IA32_5_d", "StrCopy_KY_IA32_5", 0x4},
        {19, "StrCopy_RVM_IA32_2_a", "StrCopy_RVM_IA32_2", 0xC},
        {20, "StrCopy_RVM_IA32_2_b", "StrCopy_RVM_IA32_2", 0x0},
        {21, "StrCopy_RVM_IA32_2_c", "StrCopy_RVM_IA32_2", 0x4},
        {22, "StrCopy_RVM_IA32_2_d", "StrCopy_RVM_IA32_2", 0x8},
        {23, "StrCopy_Wep_IA32_4_a", "StrCopy_Wep_IA32_4", 0xC},
        {24, "StrCopy_Wep_IA32_4_b", "StrCopy_Wep_IA32_4", 0x8},
        {25, "StrCopy_Wep_IA32_4_c", "StrCopy_Wep_IA32_4", 0x4},
        {26, "StrCopy_Wep_IA32_4_d", "StrCopy_Wep_IA32_4", 0x0},
        {27, "StrCopy_RVM_IA32_3_a", "StrCopy_RVM_IA32_3", 0xC},
        {28, "StrCopy_RVM_IA32_3_b", "StrCopy_RVM_IA32_3", 0x0},
        {29, "StrCopy_RVM_IA32_3_c", "StrCopy_RVM_IA32_3", 0x4},
        {30, "StrCopy_RVM_IA32_3_d", "StrCopy_RVM_IA32_3", 0x8},
        {31, "StrCopy_KY_IA32_6_a", "StrCopy_KY_IA32_6", 0x4},
        {32, "StrCopy_KY_IA32_6_b", "StrCopy_KY_IA32_6", 0x8},
        {33, "StrCopy_KY_IA32_6_c", "StrCopy_KY_IA32_6", 0xC},
        {34, "StrCopy_KY_IA32_6_d", "StrCopy_KY_IA32_6", 0x0},
        {35, "StrCopy_Wep_IA32_2_a", "StrCopy_Wep_IA32_2", 0x0},
        {36, "StrCopy_Wep_IA32_2_b", "StrCopy_Wep_IA32_2", 0x4},
        {37, "StrCopy_Wep_IA32_2_c", "StrCopy_Wep_IA32_2", 0x8},
        {38, "StrCopy_Wep_IA32_2_d", "StrCopy_Wep_IA32_2", 0xC},
        {39, "StrCopy_Wep_IA32_3_a", "StrCopy_Wep_IA32_3", 0xC},
        {40, "StrCopy_Wep_IA32_3_b", "StrCopy_Wep_IA32_3", 0x0},
        {41, "StrCopy_Wep_IA32_3_c", "StrCopy_Wep_IA32_3", 0x4},
        {42, "StrCopy_Wep_IA32_3_d", "StrCopy_Wep_IA32_3", 0x8},
        {43, "StrCopy_RVM_IA32_4_a", "StrCopy_RVM_IA32_4", 0xC},
        {44, "StrCopy_RVM_IA32_4_b", "StrCopy_RVM_IA32_4", 0x0},
        {45, "StrCopy_RVM_IA32_4_c", "StrCopy_RVM_IA32_4", 0x4},
        {46, "StrCopy_RVM_IA32_4_d", "StrCopy_RVM_IA32_4", 0x8},
        {47, "StrCopy_RVM_IA32_5_a", "StrCopy_RVM_IA32_5", 0x8},
        {48, "StrCopy_RVM_IA32_5_b", "StrCopy_RVM_IA32_5", 0x0},
        {49, "StrCopy_RVM_IA32_5_c", "StrCopy_RVM_IA32_5", 0xC},
        {50, "StrCopy_RVM_IA32_5_d", "StrCopy_RVM_IA32_5", 0x4},
        {51, "StrCopy_TQZ_PAS_4_a", "StrCopy_TQZ_PAS_4", 0xC},
        {52, "StrCopy_TQZ_PAS_4_b", "StrCopy_TQZ_PAS_4", 0x0},
        {53, "StrCopy_TQZ_PAS_4_c", "StrCopy_TQZ_PAS_4", 0x4},
        {54, "StrCopy_TQZ_PAS_4_d", "StrCopy_TQZ_PAS_4", 0x8},
        {55, "StrCopy_TQZ_IA32_6_a", "StrCopy_TQZ_IA32_6", 0xC},
        {56, "StrCopy_TQZ_IA32_6_b", "StrCopy_TQZ_IA32_6", 0x0},
        {57, "StrCopy_TQZ_IA32_6_c", "StrCopy_TQZ_IA32_6", 0x4},
        {58, "StrCopy_TQZ_IA32_6_d", "StrCopy_TQZ_IA32_6", 0x8},
        {59, "StrCopy_TQZ_IA32_7_a", "StrCopy_TQZ_IA32_7", 0x8},
        {60, "StrCopy_TQZ_IA32_7_b", "StrCopy_TQZ_IA32_7", 0xC},
        {61, "StrCopy_TQZ_IA32_7_c", "StrCopy_TQZ_IA32_7", 0x0},
        {62, "StrCopy_TQZ_IA32_7_d", "StrCopy_TQZ_IA32_7", 0x4},
        {63, "StrCopy_TQZ_IA32_8_a", "StrCopy_TQZ_IA32_8", 0x8},
        {64, "StrCopy_TQZ_IA32_8_b", "StrCopy_TQZ_IA32_8", 0xC},
        {65, "StrCopy_TQZ_IA32_8_c", "StrCopy_TQZ_IA32_8", 0x0},
        {66, "StrCopy_TQZ_IA32_8_d", "StrCopy_TQZ_IA32_8", 0x4},
        {67, "StrCopy_TQZ_MMX_1_a", "StrCopy_TQZ_MMX_1", 0x4},
        {68, "StrCopy_TQZ_MMX_1_b", "StrCopy_TQZ_MMX_1", 0x8},
        {69, "StrCopy_TQZ_MMX_1_c", "StrCopy_TQZ_MMX_1", 0xC},
        {70, "StrCopy_TQZ_MMX_1_d", "StrCopy_TQZ_MMX_1", 0x0},
        {71, "StrCopy_TQZ_IA32_9_a", "StrCopy_TQZ_IA32_9", 0x0},
        {72, "StrCopy_TQZ_IA32_9_b", "StrCopy_TQZ_IA32_9", 0x0},
        {73, "StrCopy_TQZ_IA32_9_c", "StrCopy_TQZ_IA32_9", 0x0},
        {74, "StrCopy_TQZ_IA32_9_d", "StrCopy_TQZ_IA32_9", 0x0},
    };
    return entries;
}

// Each row holds the family name, the code length in bytes and the family it repeats, or nullptr.
// The order differs from that of the entries, so the tables must be matched by name and not by
// position.
const std::vector<TFixedFamily>& FixedFamilies() {
    // A twin must have the length of its model: StrCopy_RVM_IA32_3 and StrCopy_RVM_IA32_2 both
    // have 33 bytes, StrCopy_Wep_IA32_4 and StrCopy both 53. Change one length and the other has
    // to follow.
    static const std::vector<TFixedFamily> families = {
        {"StrCopy", 53, nullptr},
        {"StrCopy_RVM_Pas_13", 110, nullptr},
        {"StrCopy_RVM_IA32_1", 17, nullptr},
        {"StrCopy_RVM_IA32_2", 33, nullptr},
        {"StrCopy_RVM_IA32_3", 33, "StrCopy_RVM_IA32_2"},
        {"StrCopy_RVM_IA32_4", 48, nullptr},
        {"StrCopy_RVM_IA32_5", 38, nullptr},
        {"StrCopy_TQZ_PAS_4", 83, nullptr},
        {"StrCopy_TQZ_IA32_6", 109, nullptr},
        {"StrCopy_TQZ_IA32_7", 147, nullptr},
        {"StrCopy_TQZ_IA32_8", 144, nullptr},
        {"StrCopy_TQZ_MMX_1", 270, nullptr},
        {"StrCopy_TQZ_IA32_9", 127, nullptr},
        {"StrCopy_Wep_Pas_1", 484, nullptr},
        {"StrCopy_Wep_IA32_2", 478, nullptr},
        {"StrCopy_Wep_IA32_3", 308, nullptr},
        {"StrCopy_Wep_IA32_4", 53, "StrCopy"},
        {"StrCopy_Nux_IA32_1", 18, nullptr},
        {"StrCopy_KY_IA32_5", 397, nullptr},
        {"StrCopy_KY_IA32_6", 413, nullptr},
    };
    return families;
}

// The result refers into the static table and stays valid until the program ends.
const TFixedFamily& FixedFamily(const std::string& Name) {
    // The whole name must match. "StrCopy_RTL_IA32" is an entry name and not a family, so asking
    // for it throws; the reference family is "StrCopy".
    for (const TFixedFamily& family : FixedFamilies())
        if (Name == family.Name)
            return family;
    throw std::out_of_range("no family " + Name);
}

unsigned FixedEntryOffset(const TFixedEntry& Entry, bool Guarded) {
    // The condition groups as (index is 0 and Guarded). Entry 1 therefore gives C in both builds,
    // while entry 0 gives 0 in the plain build and the guarded constant in the other.
    return Entry.Index == 0 && Guarded ? FixedGuardedReferenceOffset : Entry.EntryOffset;
}

std::string FixedSymbolName(const TFixedEntry& Entry) {
    // Entry 0 is listed as StrCopy_RTL_IA32 but appears in a program as StrCopy. For the other
    // entries the result equals what CopyName builds from family and letter, such as
    // StrCopy_RVM_IA32_1_b for entry 2.
    return Entry.Index == 0 ? std::string("StrCopy") : std::string(Entry.Name);
}

// Returns indexes in ascending order, as the table is sorted by index. "StrCopy_TQZ_MMX" gives 67,
// 68, 69 and 70; a prefix that fits nothing gives an empty list.
std::vector<int> FixedEntriesWithPrefix(const std::string& Prefix) {
    std::vector<int> indexes;
    // The prefix is held against the family, not the entry name, so one with a copy letter such as
    // "StrCopy_RVM_IA32_1_a" finds nothing. Every family begins with "StrCopy", so that prefix
    // selects all 75 entries and not just the reference, as an empty one does.
    for (const TFixedEntry& entry : FixedEntries())
        if (std::string(entry.Family).compare(0, Prefix.size(), Prefix) == 0)
            indexes.push_back(entry.Index);
    return indexes;
}
