#include "candidates/Catalogue.h"

#include <cstdint>
#include <cstdio>

TStrCopyFunction StrCopyFunction = &StrCopy;

extern "C" {
#define MERIDIAN_REFERENCE_ENTRY(Name, Routine)
#define MERIDIAN_CANDIDATE_ENTRY(Routine) STRCOPY_ROUTINE Routine(char* Dest, const char* Source);
#include "candidates/Catalogue.def"
#undef MERIDIAN_REFERENCE_ENTRY
#undef MERIDIAN_CANDIDATE_ENTRY
}

namespace {

// Every line of Catalogue.def in turn; the index is the line's position.
enum TEntryIndex : int {
#define MERIDIAN_REFERENCE_ENTRY(Name, Routine) ix##Name,
#define MERIDIAN_CANDIDATE_ENTRY(Routine) ix##Routine,
#include "candidates/Catalogue.def"
#undef MERIDIAN_REFERENCE_ENTRY
#undef MERIDIAN_CANDIDATE_ENTRY
};

const TCatalogueEntry Entries[CatalogueCount] = {
#define MERIDIAN_REFERENCE_ENTRY(Name, Routine) {ix##Name, #Name, &Routine},
#define MERIDIAN_CANDIDATE_ENTRY(Routine) {ix##Routine, #Routine, &Routine},
#include "candidates/Catalogue.def"
#undef MERIDIAN_REFERENCE_ENTRY
#undef MERIDIAN_CANDIDATE_ENTRY
};

static_assert(ixStrCopy_RTL_IA32 == 0, "the reference routine is entry 0");

} // namespace

const TCatalogueEntry& CatalogueEntry(int Index) {
    if (Index < 0 || Index >= CatalogueCount)
        throw EInvalidFunctionNumber();
    return Entries[Index];
}

std::span<const TCatalogueEntry, CatalogueCount> Catalogue() {
    return std::span<const TCatalogueEntry, CatalogueCount>(Entries);
}

void SelectStrCopyFunction(int Index) {
    if (Index < 0 || Index >= CatalogueCount)
        throw EInvalidFunctionNumber();
    StrCopyFunction = Entries[Index].Routine;
}

char AlignmentDigit(TStrCopyFunction Routine) {
    char text[9];
    // The cast keeps the low 32 bits, so the text has eight digits and text[7] is the last:
    // 1234ABCD gives 'D'.
    std::snprintf(text, sizeof text, "%08X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Routine)));
    return text[7];
}
