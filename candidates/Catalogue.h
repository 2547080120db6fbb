// The fixed catalogue of candidates and the selection operation.
#pragma once

#include "StrCopyContract.h"

struct TCatalogueEntry {
    int Index;
    const char* Name; // displayed name, the first field of every report line
    TStrCopyFunction Routine;
};

constexpr int CatalogueCount = 75;

// The entry at index 0 .. CatalogueCount - 1, in catalogue order.
const TCatalogueEntry& CatalogueEntry(int Index);

// Raised by SelectStrCopyFunction for an index that names no present entry.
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
