// The guarded build's memory manager. It replaces every form of the global operator new and
// delete, so it is in place before anything else of the program allocates.
//
// Block layout: [raw slack][THeader 16 bytes][user bytes][footer FooterSize bytes]
// The footer starts directly behind the last requested byte, so a write of even one byte
// behind a block damages it.
#include "platform/ProgramFile.h"
#include "validation/MemoryManager.h"

#include "platform/RoutineSandbox.h"
#include "platform/WorkerNamespaces.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t HeaderMagic = 0x4D524448; // "HDRM"
constexpr std::uint32_t FreedMagic = 0x44455246;  // "FRED"
constexpr std::size_t FooterSize = 16;
constexpr unsigned char FooterByte = 0xFD;
constexpr std::size_t DefaultAlignment = 16;

struct THeader {
    std::uint32_t Magic;
    std::uint32_t Size;
    void* Raw;
    std::uint32_t Reserved;
};
static_assert(sizeof(THeader) == 16);

std::atomic<TMemoryReportHook> ReportHook{nullptr};

THeader* HeaderOf(void* P) {
    return reinterpret_cast<THeader*>(static_cast<char*>(P)) - 1;
}

void* Allocate(std::size_t Size, std::size_t Alignment) {
    if (Alignment < DefaultAlignment)
        Alignment = DefaultAlignment;
    std::size_t total = Alignment + sizeof(THeader) + Size + FooterSize;
    if (total < Size)
        return nullptr;
    char* raw = static_cast<char*>(std::malloc(total));
    if (raw == nullptr)
        return nullptr;
    std::uintptr_t user = reinterpret_cast<std::uintptr_t>(raw) + sizeof(THeader);
    user = (user + Alignment - 1) & ~(std::uintptr_t)(Alignment - 1);
    char* p = reinterpret_cast<char*>(user);
    THeader* h = HeaderOf(p);
    h->Magic = HeaderMagic;
    h->Size = static_cast<std::uint32_t>(Size);
    h->Raw = raw;
    h->Reserved = 0;
    std::memset(p + Size, FooterByte, FooterSize);
    return p;
}

// Creates the missing folders of Folder, each new one readable by its owner only (as the XDG
// base directory rules ask of the state folder). Folders that exist are left as they are.
void CreateStateFolder(const std::string& Folder) {
    for (std::size_t slash = Folder.find('/', 1);; slash = Folder.find('/', slash + 1)) {
        const std::string part = Folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return; // the open below then says why the log was skipped
        if (slash == std::string::npos)
            return;
    }
}

// Appends Line to the event log: beside the program in its build tree, in the XDG state folder
// once installed (ProgramStateFolder). The log is opened without following a
// link (a planted link cannot redirect the line into another file) and without blocking (a
// FIFO at its name cannot stall the run), and only a regular file takes the line; anything
// else skips the log with one line on standard error, the report there stays.
// The event log's path; its folder is made when it is the XDG state folder.
std::string EventLogPath() {
    const std::string folder = ProgramStateFolder();
    if (!ProgramRunsFromBuildTree())
        CreateStateFolder(folder);
    return folder + "/meridian_guarded_MemoryManager_EventLog.txt";
}

// The prefix of every report line: in a confined worker, its supervisor appends the lines that
// begin with it to the event log (KeepWorkerRecords), since the worker itself can neither open
// a file (RoutineSandbox.h) nor see the log's folder (WorkerNamespaces.h).
constexpr const char* ReportPrefix = "Memory manager: ";
const bool RecordsKept = (KeepWorkerRecords(ReportPrefix, &EventLogPath), true);

void AppendToEventLog(const char* Line) {
    if (InSupervisedWorker())
        return; // its supervisor appends the report line from its standard error
    // A worker confined without a supervisor (none is started so) opens no file: the report on
    // standard error stays, and the release still fails.
    if (RoutineCodeConfined()) {
        std::fprintf(stderr, "Memory manager: event log skipped in a confined worker\n");
        return;
    }
    const std::string log = EventLogPath();
    const int descriptor = ::open(
        log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    const char* skipped = nullptr;
    struct stat status;
    if (descriptor < 0)
        skipped = std::strerror(errno);
    else if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        skipped = "not a regular file";
    if (skipped != nullptr)
        std::fprintf(stderr, "Memory manager: event log \"%s\" skipped: %s\n", log.c_str(),
                     skipped);
    else if (::write(descriptor, Line, std::strlen(Line)) < 0)
        std::fprintf(stderr, "Memory manager: event log \"%s\" not written: %s\n", log.c_str(),
                     std::strerror(errno));
    if (descriptor >= 0)
        ::close(descriptor);
}

// Builds the report without allocating through the (possibly damaged) heap.
void Report(const void* P, std::size_t Size, const unsigned char* Footer, bool BadHeader) {
    char line[512];
    int len;
    if (BadHeader) {
        len = std::snprintf(line, sizeof line,
                            "Memory manager: invalid or damaged block header at 0x%08X\n",
                            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(P)));
    } else {
        len = std::snprintf(line, sizeof line,
                            "Memory manager: the block at 0x%08X of %u bytes was modified after "
                            "its end; footer bytes:",
                            static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(P)),
                            static_cast<unsigned>(Size));
        for (std::size_t i = 0; i < FooterSize && len < (int)sizeof line - 8; ++i)
            len += std::snprintf(line + len, sizeof line - len, " %02X", Footer[i]);
        len += std::snprintf(line + len, sizeof line - len, "\n");
    }
    std::fputs(line, stderr);
    AppendToEventLog(line);
    if (TMemoryReportHook hook = ReportHook.load())
        hook(line);
}

// Checks a block about to be released. Returns false (after reporting) when it is damaged;
// such a block is never given back to the C heap, whose own bookkeeping may be hit as well.
bool Check(void* P) {
    THeader* h = HeaderOf(P);
    if (h->Magic != HeaderMagic) {
        Report(P, 0, nullptr, true);
        return false;
    }
    const unsigned char* footer = static_cast<unsigned char*>(P) + h->Size;
    for (std::size_t i = 0; i < FooterSize; ++i)
        if (footer[i] != FooterByte) {
            Report(P, h->Size, footer, false);
            return false;
        }
    return true;
}

void Release(void* P) {
    THeader* h = HeaderOf(P);
    h->Magic = FreedMagic;
    std::free(h->Raw);
}

void ReleaseQuietly(void* P) noexcept {
    if (P != nullptr && Check(P))
        Release(P);
}

void* NewOrThrow(std::size_t Size, std::size_t Alignment) {
    void* p = Allocate(Size, Alignment);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

} // namespace

void* MeridianGetMem(std::size_t Size) {
    return NewOrThrow(Size, DefaultAlignment);
}

void MeridianFreeMem(void* P) {
    if (P == nullptr)
        return;
    if (!Check(P))
        throw EInvalidPointer();
    Release(P);
}

bool MemoryManagerChecksBlocks() {
    return true;
}

void SetMemoryReportHook(TMemoryReportHook Hook) {
    ReportHook.store(Hook);
}

// The global allocation functions, all forms. A damaged block met by operator delete is
// reported the same way; delete cannot throw, so the block is only kept out of the heap.
void* operator new(std::size_t n) {
    return NewOrThrow(n, DefaultAlignment);
}
void* operator new[](std::size_t n) {
    return NewOrThrow(n, DefaultAlignment);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n, DefaultAlignment);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n, DefaultAlignment);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return NewOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return NewOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
    ReleaseQuietly(p);
}
void operator delete[](void* p) noexcept {
    ReleaseQuietly(p);
}
void operator delete(void* p, std::size_t) noexcept {
    ReleaseQuietly(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    ReleaseQuietly(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    ReleaseQuietly(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    ReleaseQuietly(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    ReleaseQuietly(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    ReleaseQuietly(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    ReleaseQuietly(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    ReleaseQuietly(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    ReleaseQuietly(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    ReleaseQuietly(p);
}
