/*
 * Finds the loaded ELF object whose segment holds a routine's first byte, then searches that
 * object's dynamic relocation tables for an entry that writes into the routine. Visit runs once
 * per object and leaves its answer in the TQuery that HasRelocationWithin hands through
 * dl_iterate_phdr. The routine's bytes are not read and the type of a relocation makes no
 * difference; only the place it writes to counts.
 */
#include "bench/StandAloneCode.h"

#include <elf.h>
#include <link.h>

namespace {

struct TQuery {
    std::uintptr_t Begin, End;
    bool Found = false;
    bool Relocated = false;
};

// The relocation table's entries of one kind (REL or RELA) that write into the range.
template <class TEntry>
bool AnyWithin(std::uintptr_t Base, const TEntry* Table, std::size_t Bytes, const TQuery& Query) {
    if (Table == nullptr)
        return false;
    for (std::size_t i = 0; i < Bytes / sizeof(TEntry); ++i) {
        // With 8-byte words and a routine at 0x1000 up to 0x1020, entries at 0xFF9 to 0x101F
        // match; one at 0xFF8 ends just where the routine begins and does not.
        const std::uintptr_t at = Base + Table[i].r_offset;
        // A relocation writes up to a word; one that starts just before the routine reaches in.
        if (at + sizeof(std::uintptr_t) > Query.Begin && at < Query.End)
            return true;
    }
    return false;
}

// Returning 0 lets dl_iterate_phdr go on to the next object; 1 ends the walk once the object
// holding Begin is found.
int Visit(dl_phdr_info* Info, std::size_t, void* Data) {
    TQuery& query = *static_cast<TQuery*>(Data);
    bool inside = false;
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < Info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = Info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD) {
            const std::uintptr_t start = Info->dlpi_addr + header.p_vaddr;
            if (query.Begin >= start && query.Begin < start + header.p_memsz)
                inside = true;
        } else if (header.p_type == PT_DYNAMIC) {
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(Info->dlpi_addr + header.p_vaddr);
        }
    }
    if (!inside)
        return 0;
    query.Found = true;
    // Without a dynamic segment there are no tables to search, so Relocated stays false.
    if (dynamic == nullptr)
        return 1;
    // The loader has turned the table addresses into run-time addresses already, except in
    // the few objects (the vDSO) where it does not; the load base then has to be added.
    const auto address = [&](ElfW(Addr) Value) {
        return Value < Info->dlpi_addr ? Info->dlpi_addr + Value : Value;
    };
    const ElfW(Rel)* rel = nullptr;
    const ElfW(Rela)* rela = nullptr;
    const void* plt = nullptr;
    std::size_t relBytes = 0, relaBytes = 0, pltBytes = 0;
    long pltKind = DT_REL;
    // The tags may come in any order, so addresses and sizes are gathered first and searched
    // afterwards.
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_REL:
            rel = reinterpret_cast<const ElfW(Rel)*>(address(d->d_un.d_ptr));
            break;
        case DT_RELSZ:
            relBytes = d->d_un.d_val;
            break;
        case DT_RELA:
            rela = reinterpret_cast<const ElfW(Rela)*>(address(d->d_un.d_ptr));
            break;
        case DT_RELASZ:
            relaBytes = d->d_un.d_val;
            break;
        case DT_JMPREL:
            plt = reinterpret_cast<const void*>(address(d->d_un.d_ptr));
            break;
        case DT_PLTRELSZ:
            pltBytes = d->d_un.d_val;
            break;
        case DT_PLTREL:
            pltKind = static_cast<long>(d->d_un.d_val);
            break;
        default:
            break;
        }
    }
    // The PLT's relocations form a table of their own, whose entry format DT_PLTREL tells; the
    // wrong entry size would misread every offset after the first.
    query.Relocated =
        AnyWithin(Info->dlpi_addr, rel, relBytes, query) ||
        AnyWithin(Info->dlpi_addr, rela, relaBytes, query) ||
        (pltKind == DT_RELA
             ? AnyWithin(Info->dlpi_addr, static_cast<const ElfW(Rela)*>(plt), pltBytes, query)
             : AnyWithin(Info->dlpi_addr, static_cast<const ElfW(Rel)*>(plt), pltBytes, query));
    return 1;
}

} // namespace

bool HasRelocationWithin(const void* Begin, std::size_t Length) {
    TQuery query{reinterpret_cast<std::uintptr_t>(Begin),
                 reinterpret_cast<std::uintptr_t>(Begin) + Length};
    ::dl_iterate_phdr(&Visit, &query);
    return !query.Found || query.Relocated;
}
