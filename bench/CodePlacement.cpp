/*
 * Copies a routine's machine code into freshly mapped pages and returns a pointer to the copy.
 * Slots gives the range of valid places and Place checks against it, both using the same Residue
 * so that offsets agree. Mappings owns the pages, so a returned pointer is valid only while its
 * TCodePlacement lives.
 */
#include "bench/CodePlacement.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr std::uint32_t PlacementPage = 4096;
constexpr std::uint32_t PlacementGrain = 16;
constexpr unsigned char Int3 = 0xCC;

std::uint32_t Residue(TStrCopyFunction Routine) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Routine) % PlacementGrain);
}

} // namespace

TCodePlacement::~TCodePlacement() {
    for (const TMapping& m : Mappings)
        ::munmap(m.Address, m.Size);
}

std::uint32_t TCodePlacement::Slots(TStrCopyFunction Routine, std::uint32_t Length) {
    const std::uint32_t residue = Residue(Routine);
    if (Length == 0 || Length + residue > PlacementPage)
        return 1; // longer than a page: only slot 0, in as many pages as it needs
    // Residue 8 and Length 100 give 3988 / 16 + 1 = 250 slots; the last, 249, starts at 3992 and
    // ends at 4092, still inside the page.
    return (PlacementPage - residue - Length) / PlacementGrain + 1;
}

TStrCopyFunction TCodePlacement::Place(TStrCopyFunction Routine, std::uint32_t Length,
                                       std::uint32_t Slot) {
    if (Length == 0)
        throw std::invalid_argument("A routine of no bytes cannot be copied");
    if (Slot >= Slots(Routine, Length))
        throw std::invalid_argument("No such place for the routine's copy");
    const std::size_t offset = std::size_t(Slot) * PlacementGrain + Residue(Routine);
    // Rounds up to whole pages: offset 8 and Length 5000 need 2 pages, 8192 bytes.
    const std::size_t size =
        (offset + Length + PlacementPage - 1) / PlacementPage * std::size_t(PlacementPage);
    void* area = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::runtime_error(std::string("Cannot map pages for a copy of the code: ") +
                                 std::strerror(errno));
    // Recorded before mprotect can fail, so the destructor unmaps the area in that case too.
    Mappings.push_back({area, size});
    unsigned char* bytes = static_cast<unsigned char*>(area);
    std::memset(bytes, Int3, size);
    std::memcpy(bytes + offset, reinterpret_cast<const void*>(Routine), Length);
    // All writing must be finished here, since the pages lose write access.
    if (::mprotect(area, size, PROT_READ | PROT_EXEC) != 0)
        throw std::runtime_error(std::string("Cannot make the code's copy executable: ") +
                                 std::strerror(errno));
    // Stores into memory that is then run need no flush on x86: the processor keeps its
    // instruction fetch coherent with them.
    return reinterpret_cast<TStrCopyFunction>(bytes + offset);
}
