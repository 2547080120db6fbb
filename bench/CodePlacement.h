// Runs a routine from a copy of its code at a chosen place.
//
// Where the linker puts a routine decides part of its speed: the same bytes at another offset
// within a 64-byte line or a page are fetched and decoded differently. Measured here, the
// reference routine ran about 40 % slower at 32 modulo 64 than at 0, 16 or 48, so the ratio of
// two routines depended on the program that measured them (0.71, 0.96 and 1.04 for the same
// pair in three programs). A comparison that copies each routine to a fresh place in each of its
// worker processes measures the routines over many placements instead of the one this program
// happens to have, and its interval then covers the placement as well.
//
// A copy keeps the routine's address modulo 16 (the entry offset the catalogue's alignment
// copies differ in) and lies alone in its own pages, which are filled with int3 elsewhere, so a
// routine that jumps outside its own bytes traps under the fault guard instead of running
// something else. The pages are never writable and executable at once. Only code that is
// position-independent within its own bytes can be copied: every catalogue entry is (a test
// runs each copy through the whole contract); own routines from shared objects are not copied.
#pragma once

#include "candidates/StrCopyContract.h"

#include <cstdint>
#include <vector>

class TCodePlacement {
public:
    TCodePlacement() = default;
    ~TCodePlacement();
    TCodePlacement(const TCodePlacement&) = delete;
    TCodePlacement& operator=(const TCodePlacement&) = delete;

    // A copy of Length bytes of Routine's code whose address is Slot x 16 + (Routine's address
    // modulo 16) bytes into freshly mapped pages. Slot must be below Slots(Routine, Length).
    // Raises std::invalid_argument for a Length of 0 or a Slot out of range and
    // std::runtime_error when the pages cannot be mapped.
    TStrCopyFunction Place(TStrCopyFunction Routine, std::uint32_t Length, std::uint32_t Slot);

    // The number of places within one page that a copy of Length bytes can take.
    static std::uint32_t Slots(TStrCopyFunction Routine, std::uint32_t Length);

private:
    struct TMapping {
        void* Address;
        std::size_t Size;
    };
    std::vector<TMapping> Mappings;
};
