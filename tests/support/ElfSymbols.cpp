/*
 * Loads a whole ELF file into memory and collects its function symbols by name. It copies the
 * section headers first, because a symbol table refers to its string table by section index. Each
 * symbol table is then walked entry by entry. A file without a symbol table gives an empty map,
 * not an error.
 */
#include "ElfSymbols.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

std::map<std::string, TElfSymbol> ReadElfSymbols(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < sizeof(Elf32_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
        file[EI_CLASS] != ELFCLASS32)
        throw std::runtime_error(Path + ": not a 32-bit ELF file");
    // Throws before a pointer past the end of the file can be used.
    auto at = [&](std::size_t offset, std::size_t size) {
        if (offset + size > file.size())
            throw std::runtime_error(Path + ": truncated ELF file");
        return file.data() + offset;
    };
    Elf32_Ehdr eh;
    // Structures are copied out because their place in the byte buffer need not be aligned for
    // them.
    std::memcpy(&eh, file.data(), sizeof eh);
    std::vector<Elf32_Shdr> sections(eh.e_shnum);
    for (unsigned i = 0; i < eh.e_shnum; ++i)
        std::memcpy(&sections[i], at(eh.e_shoff + i * eh.e_shentsize, sizeof(Elf32_Shdr)),
                    sizeof(Elf32_Shdr));
    std::map<std::string, TElfSymbol> symbols;
    for (const Elf32_Shdr& sh : sections) {
        if (sh.sh_type != SHT_SYMTAB || sh.sh_link >= sections.size())
            continue;
        const Elf32_Shdr& strtab = sections[sh.sh_link];
        const char* names = at(strtab.sh_offset, strtab.sh_size);
        // An incomplete entry at the end is ignored: a size of 40 holds two 16-byte symbols.
        for (std::size_t off = 0; off + sizeof(Elf32_Sym) <= sh.sh_size; off += sizeof(Elf32_Sym)) {
            Elf32_Sym sym;
            std::memcpy(&sym, at(sh.sh_offset + off, sizeof sym), sizeof sym);
            if (sym.st_name >= strtab.sh_size || ELF32_ST_TYPE(sym.st_info) != STT_FUNC)
                continue;
            // When a name occurs twice, the later symbol replaces the earlier one.
            symbols[names + sym.st_name] = {sym.st_value, sym.st_size};
        }
    }
    return symbols;
}
