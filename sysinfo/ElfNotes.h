// Reads the notes (SHT_NOTE sections, or PT_NOTE segments when a file has no note sections)
// of a little-endian ELF file, 32- or 64-bit. This is how a program here carries the version
// information that a Windows program keeps in its version resource.
#pragma once

#include <cstdint>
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
