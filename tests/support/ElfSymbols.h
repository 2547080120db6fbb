// Reads the symbol table of a 32-bit ELF file: each symbol's value (address) and size, as
// `nm -S` shows them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct TElfSymbol {
    std::uint32_t Value;
    std::uint32_t Size;
};

// Symbols of the file by name; raises std::runtime_error when the file is no readable ELF32.
std::map<std::string, TElfSymbol> ReadElfSymbols(const std::string& Path);
