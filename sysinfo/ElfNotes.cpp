/*
 * Collects the notes of 32- and 64-bit little-endian ELF files by decoding header fields at their
 * byte offsets, without the structures of <elf.h>. The file header yields the position, entry size
 * and count of the section and program header tables. Note sections are parsed first, and segments
 * are used only if no note section was seen. Reads are checked against the file size, and the
 * parser checks each note against the bytes it was given.
 */
#include "ElfNotes.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

constexpr std::uint32_t SHT_NOTE_ = 7;
constexpr std::uint32_t PT_NOTE_ = 4;
constexpr unsigned char ElfMagic[4] = {0x7F, 'E', 'L', 'F'};

class TElfFile {
public:
    explicit TElfFile(const std::string& FileName)
        : FStream(FileName, std::ios::binary | std::ios::ate) {
        // A directory opens, but has no end to seek to.
        const std::streamoff end = FStream ? static_cast<std::streamoff>(FStream.tellg()) : -1;
        if (end > 0)
            FSize = static_cast<std::uint64_t>(end);
    }

    // Reads Count bytes at Offset; false when they are not all inside the file.
    bool Read(std::uint64_t Offset, std::uint64_t Count, std::vector<unsigned char>& Bytes) {
        // Written with a subtraction because Offset + Count could wrap around for values taken
        // from a damaged header. Offset > FSize must be tested first, or FSize - Offset itself
        // would wrap.
        if (!FStream.is_open() || Offset > FSize || Count > FSize - Offset)
            return false;
        Bytes.resize(static_cast<std::size_t>(Count));
        FStream.clear(); // a failed read before must not spoil this one
        FStream.seekg(static_cast<std::streamoff>(Offset));
        FStream.read(reinterpret_cast<char*>(Bytes.data()), static_cast<std::streamsize>(Count));
        return static_cast<bool>(FStream);
    }

private:
    std::ifstream FStream;
    std::uint64_t FSize = 0;
};

// Builds the number from the highest byte down, so the bytes 34 12 (hexadecimal) give 0x1234
// whatever the byte order of the machine. Nothing is bounds-checked here: the caller must ensure
// that Offset + Width lies inside Bytes, and Width may be at most 8.
std::uint64_t Little(const std::vector<unsigned char>& Bytes, std::size_t Offset, unsigned Width) {
    std::uint64_t value = 0;
    for (unsigned i = Width; i-- > 0;)
        value = (value << 8) | Bytes[Offset + i];
    return value;
}

void ParseNotes(const std::vector<unsigned char>& Bytes, std::uint64_t Alignment,
                std::vector<TElfNote>& Notes) {
    // Alignments other than 8 are treated as 4, so a zero from the file cannot cause a division by
    // zero.
    const std::uint64_t align = Alignment == 8 ? 8 : 4;
    auto padded = [align](std::uint64_t n) { return (n + align - 1) / align * align; };
    std::uint64_t pos = 0;
    // A note starts with three 4-byte words: name size, description size and type. Fewer than 12
    // bytes left ends the parsing.
    while (Bytes.size() - pos >= 12) {
        const std::uint64_t nameSize = Little(Bytes, pos, 4);
        const std::uint64_t descSize = Little(Bytes, pos + 4, 4);
        TElfNote note;
        note.Type = static_cast<std::uint32_t>(Little(Bytes, pos + 8, 4));
        pos += 12;
        // Sizes are held in 64 bits, so padding a 32-bit size near its maximum cannot wrap to a
        // small number and pass this test.
        if (padded(nameSize) > Bytes.size() - pos)
            return;
        const char* name = reinterpret_cast<const char*>(Bytes.data() + pos);
        note.Name.assign(name, strnlen(name, nameSize));
        pos += padded(nameSize);
        if (descSize > Bytes.size() - pos)
            return;
        note.Desc.assign(Bytes.begin() + pos, Bytes.begin() + pos + descSize);
        Notes.push_back(std::move(note));
        // The last description may lack its padding; clamping keeps pos within Bytes, on which the
        // subtraction in the loop condition relies.
        pos += std::min<std::uint64_t>(padded(descSize), Bytes.size() - pos);
    }
}

} // namespace

bool ReadElfNotes(const std::string& FileName, std::vector<TElfNote>& Notes) {
    TElfFile file(FileName);
    std::vector<unsigned char> header;
    // 52 bytes is the whole 32-bit file header. A 64-bit one has 64 bytes and is read again below,
    // once the class byte is known.
    if (!file.Read(0, 52, header) || std::memcmp(header.data(), ElfMagic, sizeof ElfMagic) != 0)
        return false;
    const bool is64 = header[4] == 2;
    if ((header[4] != 1 && !is64) || header[5] != 1)
        return false;
    if (is64 && !file.Read(0, 64, header))
        return false;
    // Addresses and offsets are 4 or 8 bytes wide depending on the class, which shifts the fields
    // after them. Entry sizes and counts take 2 bytes in both.
    const unsigned word = is64 ? 8 : 4;
    const std::uint64_t phOff = Little(header, is64 ? 32 : 28, word);
    const std::uint64_t shOff = Little(header, is64 ? 40 : 32, word);
    const std::uint64_t phEntSize = Little(header, is64 ? 54 : 42, 2);
    const std::uint64_t phNum = Little(header, is64 ? 56 : 44, 2);
    const std::uint64_t shEntSize = Little(header, is64 ? 58 : 46, 2);
    const std::uint64_t shNum = Little(header, is64 ? 60 : 48, 2);

    std::vector<unsigned char> table, contents;
    bool sawNoteSection = false;
    // The minimum entry size keeps the field accesses below inside the table, while larger entries
    // are stepped over by the file's own size. Both factors are 16-bit values, so the product
    // cannot overflow.
    if (shOff != 0 && shEntSize >= (is64 ? 64u : 40u) &&
        file.Read(shOff, shNum * shEntSize, table)) {
        for (std::uint64_t i = 0; i < shNum; ++i) {
            const std::size_t at = static_cast<std::size_t>(i * shEntSize);
            if (Little(table, at + 4, 4) != SHT_NOTE_)
                continue;
            // Marked even if the contents then prove unreadable, so the segments serve only files
            // that show no note section.
            sawNoteSection = true;
            const std::uint64_t offset = Little(table, at + (is64 ? 24 : 16), word);
            const std::uint64_t size = Little(table, at + (is64 ? 32 : 20), word);
            const std::uint64_t align = Little(table, at + (is64 ? 48 : 32), word);
            if (file.Read(offset, size, contents))
                ParseNotes(contents, align, Notes);
        }
    }
    if (!sawNoteSection && phOff != 0 && phEntSize >= (is64 ? 56u : 32u) &&
        file.Read(phOff, phNum * phEntSize, table)) {
        for (std::uint64_t i = 0; i < phNum; ++i) {
            const std::size_t at = static_cast<std::size_t>(i * phEntSize);
            if (Little(table, at, 4) != PT_NOTE_)
                continue;
            // The 64-bit program header has its flags in second place, which puts the offset at 8
            // rather than 4.
            const std::uint64_t offset = Little(table, at + (is64 ? 8 : 4), word);
            const std::uint64_t size = Little(table, at + (is64 ? 32 : 16), word);
            const std::uint64_t align = Little(table, at + (is64 ? 48 : 28), word);
            if (file.Read(offset, size, contents))
                ParseNotes(contents, align, Notes);
        }
    }
    // Also reached when no note was found or a table could not be read; false is kept for files
    // whose header is not accepted.
    return true;
}
