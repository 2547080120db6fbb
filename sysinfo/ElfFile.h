// Reads little-endian ELF files with the types of <elf.h>: the notes (SHT_NOTE sections, or
// PT_NOTE segments when a file has no note sections) of a 32- or 64-bit file, which is how a
// program here carries the version information that a Windows program keeps in its version
// resource, and the function symbols of a 32-bit file, as `nm -S` shows them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TElfNote {
    std::string Name; // the owner, without its terminating zero
    std::uint32_t Type;
    std::vector<unsigned char> Desc;
};

// False when the file cannot be read or is no little-endian ELF file; otherwise true with every
// note that could be read (a damaged note ends the reading of its section).
bool ReadElfNotes(const std::string& FileName, std::vector<TElfNote>& Notes);

struct TElfSymbol {
    std::uint32_t Value; // the address
    std::uint32_t Size;
};

// The function symbols of the file by name; raises std::runtime_error when the file is no
// readable little-endian ELF32 file.
std::map<std::string, TElfSymbol> ReadElfSymbols(const std::string& FileName);
