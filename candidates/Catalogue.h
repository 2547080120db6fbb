// The fixed catalogue of candidates and the selection operation.
#pragma once

#include "candidates/StrCopyContract.h"

#include <span>

struct TCatalogueEntry {
    int Index;
    const char* Name; // displayed name, the first field of every report line
    TStrCopyFunction Routine;
};

// The number of entries in Catalogue.def.
constexpr int CatalogueCount = 0
#define MERIDIAN_REFERENCE_ENTRY(Name, Routine) +1
#define MERIDIAN_CANDIDATE_ENTRY(Routine) +1
#include "candidates/Catalogue.def"
#undef MERIDIAN_REFERENCE_ENTRY
#undef MERIDIAN_CANDIDATE_ENTRY
    ;

// The entry at index 0 .. CatalogueCount - 1, in catalogue order.
const TCatalogueEntry& CatalogueEntry(int Index);

// All entries in catalogue order, for code that walks the whole catalogue.
std::span<const TCatalogueEntry, CatalogueCount> Catalogue();

// Raised by SelectStrCopyFunction for an index that names no entry.
class EInvalidFunctionNumber : public std::runtime_error {
public:
    EInvalidFunctionNumber() : std::runtime_error("Invalid function number") {}
};

// Makes entry Index the current candidate (StrCopyFunction). Any other index, -1 included,
// raises EInvalidFunctionNumber and leaves StrCopyFunction as it was.
void SelectStrCopyFunction(int Index);

// The alignment digit of a routine: its entry address modulo 16 as one upper-case hex digit,
// the last of the address written as 8 upper-case hexadecimal digits.
char AlignmentDigit(TStrCopyFunction Routine);
