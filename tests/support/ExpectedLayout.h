// The placement every catalogue routine must have: code length (the symbol's size) and the
// entry offset of each copy within a 16-byte block.
#pragma once

#include "sysinfo/ElfFile.h"

#include <string>
#include <vector>

struct TFamilyLayout {
    const char* Family;            // name without the copy letter; the reference routine's symbol
    unsigned CodeLength;           // bytes
    std::vector<unsigned> Offsets; // entry offset of copy a, b, ... (reference: plain build)
    const char* TwinOf;            // family whose bytes this one repeats exactly, or nullptr
};

const std::vector<TFamilyLayout>& ExpectedLayout();

// The symbol name of copy Copy (0 = a) of a family ("StrCopy" for the reference routine).
std::string CopyName(const TFamilyLayout& Family, unsigned Copy);

// Compares a program's symbols with the table; a missing copy is a failure. RtlOffset is the
// reference routine's entry offset (0 in the plain build, 8 in the guarded build).
std::vector<std::string> CheckLayout(const std::map<std::string, TElfSymbol>& Symbols,
                                     unsigned RtlOffset);
