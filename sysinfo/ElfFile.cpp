#include "sysinfo/ElfFile.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <stdexcept>

namespace {

// The file, read in bounded pieces: a header field that points outside it reads nothing.
class TElfFile {
public:
    // Opening at the end makes tellg yield the file size. If opening fails, FSize stays 0 and Read
    // refuses on the is_open test.
    explicit TElfFile(const std::string& FileName)
        : FStream(FileName, std::ios::binary | std::ios::ate) {
        // A directory opens, but has no end to seek to.
        const std::streamoff end = FStream ? static_cast<std::streamoff>(FStream.tellg()) : -1;
        if (end > 0)
            FSize = static_cast<std::uint64_t>(end);
    }

    // Reads Count bytes at Offset; false when they are not all inside the file.
    bool Read(std::uint64_t Offset, std::uint64_t Count, std::vector<unsigned char>& Bytes) {
        // Subtracting instead of adding Offset and Count avoids wrap-around with huge header
        // values. In a 100-byte file, 20 bytes at offset 90 fail because 20 > 10. The order
        // matters: FSize - Offset is meaningful only once Offset <= FSize holds.
        if (!FStream.is_open() || Offset > FSize || Count > FSize - Offset)
            return false;
        Bytes.resize(static_cast<std::size_t>(Count));
        FStream.clear(); // a failed read before must not spoil this one
        FStream.seekg(static_cast<std::streamoff>(Offset));
        FStream.read(reinterpret_cast<char*>(Bytes.data()), static_cast<std::streamsize>(Count));
        return static_cast<bool>(FStream);
    }

    // One record of type T at Offset (this machine is little-endian, as the files are).
    template <class T> bool ReadRecord(std::uint64_t Offset, T& Record) {
        std::vector<unsigned char> bytes;
        if (!Read(Offset, sizeof(T), bytes))
            return false;
        // Copying avoids alignment and aliasing trouble that a cast of the byte buffer to T could
        // bring.
        std::memcpy(&Record, bytes.data(), sizeof(T));
        return true;
    }

    // Count records of EntrySize bytes from Offset, each read as a T.
    template <class T>
    bool ReadTable(std::uint64_t Offset, std::uint64_t Count, std::uint64_t EntrySize,
                   std::vector<T>& Records) {
        std::vector<unsigned char> bytes;
        // Entries may be larger than T: the file's own EntrySize is the stride and the surplus
        // bytes are skipped. Smaller entries are refused, since the copy below would run past the
        // last one. The callers pass 16-bit header fields or counts from a 32-bit section size, so
        // the product fits in 64 bits.
        if (EntrySize < sizeof(T) || !Read(Offset, Count * EntrySize, bytes))
            return false;
        Records.resize(static_cast<std::size_t>(Count));
        for (std::uint64_t i = 0; i < Count; ++i)
            std::memcpy(&Records[i], bytes.data() + i * EntrySize, sizeof(T));
        return true;
    }

private:
    std::ifstream FStream;
    std::uint64_t FSize = 0;
};

void ParseNotes(const std::vector<unsigned char>& Bytes, std::uint64_t Alignment,
                std::vector<TElfNote>& Notes) {
    // Only an alignment of 8 selects 8-byte padding; any other value, 0 and 1 included, means 4.
    // With 4, a size of 5 is padded to (5 + 3) / 4 * 4 = 8.
    const std::uint64_t align = Alignment == 8 ? 8 : 4;
    auto padded = [align](std::uint64_t n) { return (n + align - 1) / align * align; };
    std::uint64_t pos = 0;
    // Elf32_Nhdr and Elf64_Nhdr are the same three 32-bit words.
    while (Bytes.size() - pos >= sizeof(Elf32_Nhdr)) {
        Elf32_Nhdr header;
        std::memcpy(&header, Bytes.data() + pos, sizeof header);
        TElfNote note;
        note.Type = header.n_type;
        pos += sizeof header;
        // pos never passes the end of Bytes, so this unsigned subtraction cannot wrap. Each step
        // that advances pos has to keep that rule.
        if (padded(header.n_namesz) > Bytes.size() - pos)
            return;
        const char* name = reinterpret_cast<const char*>(Bytes.data() + pos);
        // n_namesz counts the terminating zero, so "GNU" is stored with size 4; strnlen drops the
        // zero and also copes with a name that lacks one.
        note.Name.assign(name, strnlen(name, header.n_namesz));
        pos += padded(header.n_namesz);
        // The unpadded size is compared, so a last note whose trailing padding is absent is still
        // accepted. The advance below is clamped for the same case: with 5 bytes left and a
        // description of 5, pos moves by 5, not 8.
        if (header.n_descsz > Bytes.size() - pos)
            return;
        note.Desc.assign(Bytes.begin() + pos, Bytes.begin() + pos + header.n_descsz);
        Notes.push_back(std::move(note));
        pos += std::min<std::uint64_t>(padded(header.n_descsz), Bytes.size() - pos);
    }
}

// The 32- and 64-bit layouts share their field names, so one body serves both. Notes are appended;
// a file too short for its header adds none.
template <class Ehdr, class Shdr, class Phdr>
void ReadNotesOf(TElfFile& File, std::vector<TElfNote>& Notes) {
    Ehdr eh;
    if (!File.ReadRecord(0, eh))
        return;
    std::vector<unsigned char> contents;
    bool sawNoteSection = false;
    std::vector<Shdr> sections;
    if (eh.e_shoff != 0 && File.ReadTable(eh.e_shoff, eh.e_shnum, eh.e_shentsize, sections))
        for (const Shdr& sh : sections) {
            if (sh.sh_type != SHT_NOTE)
                continue;
            // Set before the contents are read, so even an unreadable note section rules out the
            // segments. Segments usually cover the same bytes as the sections, and reading both
            // would list notes twice.
            sawNoteSection = true;
            if (File.Read(sh.sh_offset, sh.sh_size, contents))
                ParseNotes(contents, sh.sh_addralign, Notes);
        }
    std::vector<Phdr> segments;
    if (!sawNoteSection && eh.e_phoff != 0 &&
        File.ReadTable(eh.e_phoff, eh.e_phnum, eh.e_phentsize, segments))
        for (const Phdr& ph : segments)
            if (ph.p_type == PT_NOTE && File.Read(ph.p_offset, ph.p_filesz, contents))
                ParseNotes(contents, ph.p_align, Notes);
}

// The identification bytes of a little-endian ELF file, or false.
bool ReadIdent(TElfFile& File, unsigned char (&Ident)[EI_NIDENT]) {
    std::vector<unsigned char> bytes;
    // The read must succeed first, as it guarantees the 16 bytes that the two comparisons look at.
    if (!File.Read(0, EI_NIDENT, bytes) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
        bytes[EI_DATA] != ELFDATA2LSB)
        return false;
    std::memcpy(Ident, bytes.data(), EI_NIDENT);
    return true;
}

} // namespace

// Adds to Notes without clearing it. True means that the identification was accepted, not that a
// note was found.
bool ReadElfNotes(const std::string& FileName, std::vector<TElfNote>& Notes) {
    TElfFile file(FileName);
    unsigned char ident[EI_NIDENT];
    if (!ReadIdent(file, ident))
        return false;
    if (ident[EI_CLASS] == ELFCLASS32)
        ReadNotesOf<Elf32_Ehdr, Elf32_Shdr, Elf32_Phdr>(file, Notes);
    else if (ident[EI_CLASS] == ELFCLASS64)
        ReadNotesOf<Elf64_Ehdr, Elf64_Shdr, Elf64_Phdr>(file, Notes);
    else
        return false;
    return true;
}

std::map<std::string, TElfSymbol> ReadElfSymbols(const std::string& FileName) {
    TElfFile file(FileName);
    unsigned char ident[EI_NIDENT];
    Elf32_Ehdr eh;
    if (!ReadIdent(file, ident) || ident[EI_CLASS] != ELFCLASS32 || !file.ReadRecord(0, eh))
        throw std::runtime_error(FileName + ": not a 32-bit ELF file");
    auto truncated = [&] { return std::runtime_error(FileName + ": truncated ELF file"); };
    std::vector<Elf32_Shdr> sections;
    // Unlike in ReadElfNotes, a section table that cannot be read is an error here.
    if (!file.ReadTable(eh.e_shoff, eh.e_shnum, eh.e_shentsize, sections))
        throw truncated();
    std::map<std::string, TElfSymbol> symbols;
    std::vector<unsigned char> names;
    std::vector<Elf32_Sym> table;
    for (const Elf32_Shdr& sh : sections) {
        // For a symbol table, sh_link is the index of the section holding its names; an index
        // outside the table skips that symbol table.
        if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= sections.size())
            continue;
        const Elf32_Shdr& strtab = sections[sh.sh_link];
        // The division drops an incomplete last record: with 16-byte symbols, 40 bytes give 2.
        if (!file.Read(strtab.sh_offset, strtab.sh_size, names) ||
            !file.ReadTable(sh.sh_offset, sh.sh_size / sizeof(Elf32_Sym), sizeof(Elf32_Sym), table))
            throw truncated();
        for (const Elf32_Sym& sym : table) {
            if (sym.st_name >= strtab.sh_size || ELF32_ST_TYPE(sym.st_info) != STT_FUNC)
                continue;
            const char* name = reinterpret_cast<const char*>(names.data()) + sym.st_name;
            // st_name is an offset into the string table, and the search for the zero stops at the
            // table's end. If a name occurs again, as local functions may, the later symbol
            // replaces the earlier one.
            symbols[std::string(name, strnlen(name, strtab.sh_size - sym.st_name))] = {sym.st_value,
                                                                                       sym.st_size};
        }
    }
    return symbols;
}
