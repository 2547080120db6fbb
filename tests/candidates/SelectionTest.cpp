/*
 * Checks that catalogue numbering and the global StrCopyFunction agree. SelectStrCopyFunction
 * makes the routine at an index current, and the catalogue entry tells which routine that must be.
 * The selection outlasts a test, so the test of refused indices selects entry 0 first.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Selection, EveryEntryBecomesCurrent) {
    for (const TCatalogueEntry& entry : Catalogue()) {
        SelectStrCopyFunction(entry.Index);
        EXPECT_EQ(StrCopyFunction, entry.Routine) << entry.Index;
    }
    SelectStrCopyFunction(0);
    EXPECT_EQ(StrCopyFunction, &StrCopy);
}

TEST(Selection, LastEntryIsTheLastTqzCopy) {
    EXPECT_STREQ(CatalogueEntry(74).Name, "StrCopy_TQZ_IA32_9_d");
    SelectStrCopyFunction(74);
    EXPECT_EQ(StrCopyFunction, CatalogueEntry(74).Routine);
}

TEST(Selection, InvalidIndexRaisesAndKeepsTheCurrentRoutine) {
    SelectStrCopyFunction(0);
    // 75 is the first index past the end and -1 the one before the start; after each refusal the
    // reference routine must still be current.
    for (int bad : {75, -1, 1000}) {
        try {
            SelectStrCopyFunction(bad);
            FAIL() << "no exception for " << bad;
        } catch (const EInvalidFunctionNumber& e) {
            EXPECT_STREQ(e.what(), "Invalid function number");
        }
        EXPECT_EQ(StrCopyFunction, &StrCopy);
    }
}

TEST(Catalogue, HoldsSeventyFiveNamesInOrder) {
    EXPECT_STREQ(CatalogueEntry(0).Name, "StrCopy_RTL_IA32");
    EXPECT_EQ(CatalogueEntry(0).Routine, &StrCopy);
    EXPECT_STREQ(CatalogueEntry(1).Name, "StrCopy_RVM_IA32_1_a");
    EXPECT_STREQ(CatalogueEntry(13).Name, "StrCopy_RVM_Pas_13_a");
    EXPECT_STREQ(CatalogueEntry(51).Name, "StrCopy_TQZ_PAS_4_a");
    for (int i = 0; i < CatalogueCount; ++i)
        EXPECT_EQ(CatalogueEntry(i).Index, i);
}

} // namespace
