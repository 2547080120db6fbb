/*
 * Random strings and destinations go into memory shared with a worker process, the worker runs a
 * routine on them, and the parent compares the result with its own copy. Prepare lays out the
 * cases and publishes a number last; MakeConfirmedCalls picks that number up in the worker, makes
 * the calls and writes it to Done; Confirm trusts the area's contents only once Done matches. Case
 * positions travel as offsets from the area's base, since each process has its own mapping.
 * MapConfirmationArea must succeed in the worker before its calls can do anything.
 */
#include "candidates/ConfirmedCopies.h"

#include "platform/FaultGuard.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

const char* const AnsweredBeforeCallsText = "answered before the checked calls were made";
const char* const CannotConfirmText = "claimed a copy the parent cannot confirm";
const char* const UnconfirmableText =
    "could not be confirmed: the file size limit leaves no memory to share with its worker";

namespace {

constexpr std::uint32_t AreaMagic = 0x464E434D; // "MCNF"
constexpr std::size_t HeaderSize = 4096;
// Random bytes on either side of each Source string and Dest area, so that a read or write
// outside them changes something the parent compares.
constexpr std::size_t Margin = 16;

struct TCaseSlot {
    // Source, Dest and Returned are byte offsets from the start of the area, not addresses.
    std::uint32_t Length, Source, Dest, Returned;
};

struct THeader {
    std::uint32_t Magic;
    std::uint32_t Number; // the preparation's
    std::uint32_t Done;   // Number, written by the worker after its last call
    std::uint32_t Count;
    TCaseSlot Cases[MaxConfirmedCases];
    char Failure[256]; // a fault in a checked call, written by the worker
};
// 16 bytes of counters, 64 slots of 16 bytes and 256 of text make 1296. A header beyond HeaderSize
// would overlap the first case.
static_assert(sizeof(THeader) <= HeaderSize);

THeader* HeaderOf(unsigned char* Base) {
    return reinterpret_cast<THeader*>(Base);
}

unsigned char* WorkerArea = nullptr;

std::string CaseText(const TCopyCase& Case) {
    return "length " + std::to_string(Case.Length) + ", source offset " +
           std::to_string(Case.SourceOffset) + ", dest offset " + std::to_string(Case.DestOffset);
}

std::string ByteText(unsigned char Byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", Byte);
    return text;
}

// Bytes 1 .. 255, never a terminator.
unsigned char NonZero(std::mt19937& Random) {
    return static_cast<unsigned char>(1 + Random() % 255);
}

// Called out of line, as the timed loops call: no register keys, the routine's own arguments.
[[gnu::noinline]] char* DirectCall(TStrCopyFunction Routine, char* Dest, const char* Source) {
    return Routine(Dest, Source);
}

} // namespace

TConfirmationArea::TConfirmationArea() {
    FDescriptor = ::memfd_create("meridian-confirmation", MFD_CLOEXEC);
    if (FDescriptor < 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot create shared memory for a worker");
    if (::ftruncate(FDescriptor, ConfirmationAreaSize) != 0) {
        // Saved first because close may change errno. The destructor does not run when a
        // constructor throws, so the descriptor has to be closed here.
        const int error = errno;
        ::close(FDescriptor);
        throw std::system_error(error, std::generic_category(),
                                "cannot size shared memory for a worker");
    }
    void* base =
        ::mmap(nullptr, ConfirmationAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED, FDescriptor, 0);
    if (base == MAP_FAILED) {
        const int error = errno;
        ::close(FDescriptor);
        throw std::system_error(error, std::generic_category(),
                                "cannot map shared memory for a worker");
    }
    FBase = static_cast<unsigned char*>(base);
}

TConfirmationArea::~TConfirmationArea() {
    ::munmap(FBase, ConfirmationAreaSize);
    ::close(FDescriptor);
}

void TConfirmationArea::Prepare(const std::vector<TCopyCase>& Cases, std::mt19937& Random) {
    THeader* header = HeaderOf(FBase);
    // Zero is reserved for "no preparation", and the previous number is drawn again, so a Done
    // left from the last round cannot match.
    std::uint32_t number;
    do
        number = static_cast<std::uint32_t>(Random());
    while (number == 0 || number == FNumber);
    // Whatever the worker left of an earlier preparation is void from here on.
    __atomic_store_n(&header->Number, 0u, __ATOMIC_RELEASE);
    __atomic_store_n(&header->Done, 0u, __ATOMIC_RELEASE);
    FCases.clear();
    std::size_t cursor = HeaderSize;
    for (const TCopyCase& c : Cases) {
        if (FCases.size() == MaxConfirmedCases)
            break;
        // Source block, then Dest block, each 16-byte aligned with a margin before and after.
        const std::size_t need = 2 * (2 * Margin + 16 + c.Length + 1) + 16;
        if (cursor + need > RepeatSectionOffset)
            continue; // a shorter case further on may still fit
        TCaseSlot& slot = header->Cases[FCases.size()];
        slot.Length = c.Length;
        // With length 5, source offset 3, dest offset 0 and cursor 4096: Source is 4115, sourceEnd
        // 4137, destBlock 4144, Dest 4160, destEnd 4182 and the next cursor 4192.
        slot.Source = static_cast<std::uint32_t>(cursor + Margin + c.SourceOffset % 16);
        const std::size_t sourceEnd = slot.Source + c.Length + 1 + Margin;
        const std::size_t destBlock = (sourceEnd + 15) & ~std::size_t{15};
        slot.Dest = static_cast<std::uint32_t>(destBlock + Margin + c.DestOffset % 16);
        slot.Returned = 0;
        const std::size_t destEnd = slot.Dest + c.Length + 1 + Margin;
        // Margins and the alignment gap are filled too, because Confirm compares them.
        for (std::size_t i = cursor; i < destEnd; ++i)
            FBase[i] = NonZero(Random);
        // Set after the fill, so the string ends exactly at Length. Dest holds a non-zero byte at
        // that position, so a missing terminator shows as well.
        FBase[slot.Source + c.Length] = 0;
        // Each byte of Dest differs from the one it is to receive: a copy not made shows at once.
        for (std::size_t i = 0; i <= c.Length; ++i)
            while (FBase[slot.Dest + i] == FBase[slot.Source + i])
                FBase[slot.Dest + i] = NonZero(Random);
        cursor = (destEnd + 15) & ~std::size_t{15};
        FCases.push_back(TCopyCase{c.Length, c.SourceOffset % 16, c.DestOffset % 16});
    }
    // The parent's private copy, which Confirm compares against; index 0 stands for offset
    // HeaderSize.
    FWritten.assign(FBase + HeaderSize, FBase + cursor);
    header->Count = static_cast<std::uint32_t>(FCases.size());
    header->Failure[0] = 0;
    header->Magic = AreaMagic;
    FNumber = number;
    // Must stay the last store: its release pairs with the worker's acquire, so a worker that sees
    // the number also sees the strings, slots and Count.
    __atomic_store_n(&header->Number, number, __ATOMIC_RELEASE);
}

std::string TConfirmationArea::Confirm() const {
    const THeader* header = HeaderOf(FBase);
    // The acquire makes the worker's copies and Returned values visible before they are compared.
    // Without the test for zero, an area never prepared would match, as both numbers are 0.
    if (__atomic_load_n(&header->Done, __ATOMIC_ACQUIRE) != FNumber || FNumber == 0) {
        // A recorded fault explains the missing number better than the general text. The length is
        // bounded by the array, since the worker may have left it without a terminator.
        if (header->Failure[0] != 0 && header->Magic == AreaMagic)
            return std::string(CannotConfirmText) + ": " +
                   std::string(header->Failure, strnlen(header->Failure, sizeof header->Failure));
        return AnsweredBeforeCallsText;
    }
    // The layout is recomputed from the cases, not read back: the header is the worker's too.
    std::size_t cursor = HeaderSize;
    const auto written = [&](std::size_t At) { return FWritten[At - HeaderSize]; };
    for (std::size_t n = 0; n < FCases.size(); ++n) {
        const TCopyCase& c = FCases[n];
        // These formulas must stay in step with Prepare. The offsets in FCases are already reduced
        // modulo 16.
        const std::size_t source = cursor + Margin + c.SourceOffset;
        const std::size_t sourceEnd = source + c.Length + 1 + Margin;
        const std::size_t destBlock = (sourceEnd + 15) & ~std::size_t{15};
        const std::size_t dest = destBlock + Margin + c.DestOffset;
        const std::size_t destEnd = dest + c.Length + 1 + Margin;
        const std::string claim = std::string(CannotConfirmText) + ": " + CaseText(c) + ": ";
        for (std::size_t i = cursor; i < sourceEnd; ++i)
            if (FBase[i] != written(i))
                return claim + "Source changed";
        for (std::size_t i = sourceEnd; i < dest; ++i)
            if (FBase[i] != written(i))
                return claim + "a byte before Dest changed";
        // Runs through Length so the terminator is compared too, and expects the saved Source
        // bytes rather than those now in shared memory.
        for (std::size_t i = 0; i <= c.Length; ++i)
            if (FBase[dest + i] != written(source + i))
                return claim + "byte " + std::to_string(i) + " of Dest is " +
                       ByteText(FBase[dest + i]) + ", expected " + ByteText(written(source + i));
        for (std::size_t i = dest + c.Length + 1; i < destEnd; ++i)
            if (FBase[i] != written(i))
                return claim + "a byte behind the copied terminator changed";
        if (header->Cases[n].Returned != dest)
            return claim + "returned another pointer than Dest";
        cursor = (destEnd + 15) & ~std::size_t{15};
    }
    return "";
}

bool MapConfirmationArea() {
    struct stat status;
    // Fails when no such descriptor is open or it has another size; it is then left open and any
    // earlier mapping stays in use.
    if (::fstat(ChildSharedMemoryFd, &status) != 0 ||
        static_cast<std::size_t>(status.st_size) != ConfirmationAreaSize)
        return false;
    void* base = ::mmap(nullptr, ConfirmationAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED,
                        ChildSharedMemoryFd, 0);
    // Mapped, the descriptor is needed no more; closed, nothing written to "every descriptor"
    // reaches the area.
    ::close(ChildSharedMemoryFd);
    if (base == MAP_FAILED)
        return false;
    // An earlier mapping is released only after the new one has succeeded.
    UnmapConfirmationArea();
    WorkerArea = static_cast<unsigned char*>(base);
    return true;
}

void UnmapConfirmationArea() {
    if (WorkerArea != nullptr)
        ::munmap(WorkerArea, ConfirmationAreaSize);
    WorkerArea = nullptr;
}

void MakeConfirmedCalls(TStrCopyFunction Routine) {
    if (WorkerArea == nullptr)
        return;
    THeader* header = HeaderOf(WorkerArea);
    const std::uint32_t number = __atomic_load_n(&header->Number, __ATOMIC_ACQUIRE);
    // Clamped so that the loop cannot run past Cases.
    const std::uint32_t count = std::min<std::uint32_t>(header->Count, MaxConfirmedCases);
    // With no case laid out Done keeps its 0, so Confirm does not report success.
    if (header->Magic != AreaMagic || number == 0 || count == 0)
        return;
    // Declared outside the guarded body so that the handler below knows which case was running.
    std::uint32_t n = 0;
    try {
        GuardProcessorFaults([&] {
            for (; n < count; ++n) {
                TCaseSlot& slot = header->Cases[n];
                if (slot.Dest >= ConfirmationAreaSize || slot.Source >= ConfirmationAreaSize)
                    throw std::runtime_error("a case outside the shared area");
                char* result = DirectCall(Routine, reinterpret_cast<char*>(WorkerArea + slot.Dest),
                                          reinterpret_cast<char*>(WorkerArea + slot.Source));
                // Kept as an offset to suit the parent's mapping: a routine returning Dest at 4160
                // records 4160. A null or foreign pointer gives a difference that does not equal
                // Dest.
                slot.Returned =
                    static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(result) -
                                               reinterpret_cast<std::uintptr_t>(WorkerArea));
            }
        });
    } catch (const std::exception& e) {
        // Reached by processor faults and by the range check above alike. Blocks are 16-byte
        // aligned, so the remainder gives the offset back: 4115 % 16 is 3.
        const TCaseSlot& slot = header->Cases[n];
        const TCopyCase c{slot.Length, slot.Source % 16, slot.Dest % 16};
        std::snprintf(header->Failure, sizeof header->Failure, "%s: %s", CaseText(c).c_str(),
                      e.what());
        // Leaves Done unwritten, which sends Confirm to the Failure text.
        throw;
    }
    // Stores the number read at the start, so calls made for a preparation since replaced do not
    // count for the new one.
    __atomic_store_n(&header->Done, number, __ATOMIC_RELEASE);
}

unsigned char* WorkerRepeatSection() {
    return WorkerArea == nullptr ? nullptr : WorkerArea + RepeatSectionOffset;
}

std::mt19937& ConfirmationRandom() {
    // Seeded on first use; later callers continue the same sequence.
    static std::mt19937 random = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(),
                           static_cast<unsigned>(::getpid())};
        return std::mt19937(seed);
    }();
    return random;
}
