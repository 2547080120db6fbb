/*
 * Runs a StrCopy routine over many placements of its strings and turns each broken promise into a
 * line of text. Each check owns its list of failures and fills it through a collector that stops
 * at a limit, which the loops also watch to end early. Calls made by the loops run under the fault
 * guard, so a crash becomes a failure too. CheckCopies sends every case through CheckMachineState,
 * which has no guard of its own; the page and overlap checks call the routine directly and judge
 * only the result and the bytes.
 */
#include "ContractHarness.h"

#include "FaultGuard.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The buffer sizes below are computed from MaxLength and also have to leave room for MaxOffset;
// check them when either value grows.
constexpr unsigned MaxLength = 79;
constexpr unsigned MaxOffset = 15;
constexpr unsigned char Canary = 0xCC;

std::size_t PageSize() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Non-zero string characters that differ from neighbour to neighbour and from the canary.
char StringChar(unsigned i) {
    // Only 'a' to 'z' can result, so a character is never the terminator, the canary or the 'Q'
    // used as junk.
    return static_cast<char>('a' + i % 26);
}

class TCollector {
public:
    // Keeps a reference to the caller's list, which must outlive the collector. With Max 0 it is
    // full from the start and the loops do no work.
    TCollector(TFailures& Failures, unsigned Max) : Failures(Failures), Max(Max) {}
    bool Full() const { return Failures.size() >= Max; }
    template <class... A> void Add(const char* Format, A... Args) {
        if (Full())
            return;
        // Longer messages are cut to 255 characters. Arguments go to snprintf as they are, so
        // strings must be passed as const char*.
        char text[256];
        std::snprintf(text, sizeof text, Format, Args...);
        Failures.emplace_back(text);
    }

private:
    TFailures& Failures;
    unsigned Max;
};

void AppendAll(TFailures& To, const TFailures& From) {
    To.insert(To.end(), From.begin(), From.end());
}

// Runs Body under the fault guard; a fault becomes one failure naming the case.
template <class F> void Guarded(TCollector& Out, const char* What, F&& Body) {
    // A fault leaves Body at once. A check that wraps all its loops in one call therefore ends at
    // its first fault, while one that wraps each call goes on with the next case.
    try {
        GuardProcessorFaults(Body);
    } catch (const std::exception& e) {
        Out.Add("%s: %s", What, e.what());
    }
}

} // namespace

TGuardedRegion::TGuardedRegion(std::size_t Accessible) {
    std::size_t page = PageSize();
    // Rounds up to whole pages, since protection works by page: with 4096-byte pages, 1 and 4096
    // both give 4096, and 4097 gives 8192. Data that must touch the trailing no-access page is
    // placed back from End(), not forward from Begin().
    std::size_t body = (Accessible + page - 1) / page * page;
    MappingSize = body + 2 * page;
    // Everything is mapped without access first and only the middle is opened below, which leaves
    // one closed page on each side.
    void* p = mmap(nullptr, MappingSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::runtime_error("mmap failed");
    Mapping = static_cast<char*>(p);
    Begin_ = Mapping + page;
    End_ = Begin_ + body;
    if (mprotect(Begin_, body, PROT_READ | PROT_WRITE) != 0)
        throw std::runtime_error("mprotect failed");
}

TGuardedRegion::~TGuardedRegion() {
    munmap(Mapping, MappingSize);
}

TFailures CheckMachineState(TStrCopyFunction Routine, char* Dest, const char* Source) {
    TFailures failures;
    TMachineState s;
    std::memset(&s, 0, sizeof s);
    ContractCall(Routine, Dest, Source, &s);
    TCollector out(failures, 10);
    // The registers are compared with fixed patterns, a different one for each, so a swap of two
    // registers shows as well.
    if (s.Ebx != 0xB0B1B2B3u)
        out.Add("EBX changed to %08X", s.Ebx);
    if (s.Esi != 0x5A5B5C5Du)
        out.Add("ESI changed to %08X", s.Esi);
    if (s.Edi != 0xD0D1D2D3u)
        out.Add("EDI changed to %08X", s.Edi);
    if (s.Ebp != 0xEBEAE9E8u)
        out.Add("EBP changed to %08X", s.Ebp);
    if (s.Esp != s.EspExpected)
        out.Add("ESP changed by %d", static_cast<int>(s.Esp - s.EspExpected));
    // Bit 10 of EFLAGS is the direction flag.
    if (s.Eflags & 0x400)
        out.Add("direction flag left set");
    // The tag word holds two bits for each of the eight x87 registers, and 11 means empty, so
    // 0xFFFF says that all are free.
    if (s.FpuEnv[4] != 0xFFFF)
        out.Add("x87/MMX registers left in use (tag word %04X)", s.FpuEnv[4]);
    if (s.Result != Dest)
        out.Add("returned %p instead of Dest %p", static_cast<void*>(s.Result),
                static_cast<void*>(Dest));
    return failures;
}

TFailures CheckCopies(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    // The arrays come to 128 bytes. The largest case ends at 15 + 79 + 1 = 95, so canary bytes
    // remain behind every copy.
    constexpr unsigned Size = 16 + MaxLength + 1 + 16;
    alignas(16) char src[Size + 16];
    alignas(16) char dst[Size + 16];
    alignas(16) char expected[Size + 16];
    Guarded(out, "copies", [&] {
        for (unsigned len = 0; len <= MaxLength && !out.Full(); ++len)
            for (unsigned so = 0; so <= MaxOffset; ++so)
                for (unsigned d_o = 0; d_o <= MaxOffset; ++d_o) {
                    // A routine that copies past the terminator carries a 'Q' into Dest, where the
                    // canary is expected.
                    std::memset(src, 'Q', sizeof src); // junk behind the terminator
                    for (unsigned i = 0; i < len; ++i)
                        src[so + i] = StringChar(i + so);
                    src[so + len] = 0;
                    std::memset(dst, Canary, sizeof dst);
                    // The expected image covers the whole array, so a stray write before or behind
                    // the copy is found like a wrong character.
                    std::memcpy(expected, dst, sizeof dst);
                    std::memcpy(expected + d_o, src + so, len + 1);
                    TFailures m = CheckMachineState(Routine, dst + d_o, src + so);
                    for (auto& f : m)
                        out.Add("length %u, source offset %u, dest offset %u: %s", len, so, d_o,
                                f.c_str());
                    if (std::memcmp(dst, expected, sizeof dst) != 0) {
                        unsigned first = 0;
                        while (dst[first] == expected[first])
                            ++first;
                        // The position counts from Dest: a first difference at index 3 with offset
                        // 5 is reported as byte -2, two bytes before Dest.
                        out.Add("length %u, source offset %u, dest offset %u: byte %d of Dest "
                                "is %02X, expected %02X",
                                len, so, d_o, static_cast<int>(first) - static_cast<int>(d_o),
                                static_cast<unsigned char>(dst[first]),
                                static_cast<unsigned char>(expected[first]));
                    }
                    if (out.Full())
                        return;
                }
    });
    return failures;
}

TFailures CheckPageBoundaries(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    TGuardedRegion srcRegion(PageSize());
    TGuardedRegion dstRegion(PageSize());
    alignas(16) char buffer[MaxLength + 1 + 32];
    char what[96];
    for (unsigned len = 0; len <= MaxLength && !out.Full(); ++len) {
        // The terminator is the last byte before a no-access page; the destination sits
        // at the start and at the end of an accessible page in turn.
        char* source = srcRegion.End() - (len + 1);
        for (unsigned i = 0; i < len; ++i)
            source[i] = StringChar(i);
        source[len] = 0;
        // The second destination ends flush with a no-access page, so one byte written too far
        // faults. The third shifts with the length to vary the alignment.
        char* dests[] = {dstRegion.Begin(), dstRegion.End() - (len + 1), buffer + len % 16};
        for (char* d : dests) {
            std::snprintf(what, sizeof what, "terminator before a no-access page, length %u", len);
            Guarded(out, what, [&] {
                char* r = Routine(d, source);
                if (r != d || std::memcmp(d, source, len + 1) != 0)
                    out.Add("%s: wrong copy", what);
            });
        }
        // The source starts at the first byte after a no-access page.
        char* start = srcRegion.Begin();
        for (unsigned i = 0; i < len; ++i)
            start[i] = StringChar(i);
        start[len] = 0;
        std::snprintf(what, sizeof what, "source after a no-access page, length %u", len);
        Guarded(out, what, [&] {
            // As 7 and 16 share no factor, any sixteen lengths in a row use all sixteen offsets;
            // length 3 gives 21 % 16 = 5.
            char* d = buffer + (len * 7) % 16;
            char* r = Routine(d, start);
            if (r != d || std::memcmp(d, start, len + 1) != 0)
                out.Add("%s: wrong copy", what);
        });
    }
    return failures;
}

TFailures CheckOverlap(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    constexpr unsigned MaxDistance = 9;
    constexpr unsigned Size = 16 + MaxDistance + MaxLength + 1 + 16;
    alignas(16) char buf[Size];
    alignas(16) char expected[Size];
    Guarded(out, "overlap", [&] {
        for (unsigned k = 0; k <= MaxDistance && !out.Full(); ++k)
            for (unsigned len = 0; len <= MaxLength; ++len)
                for (unsigned off = 0; off <= MaxOffset; ++off) {
                    std::memset(buf, Canary, sizeof buf);
                    char* dest = buf + off;
                    char* source = dest + k;
                    for (unsigned i = 0; i < len; ++i)
                        source[i] = StringChar(i);
                    source[len] = 0;
                    std::memcpy(expected, buf, sizeof buf);
                    // memmove allows overlap and so gives the right answer. With k = 2 and "abc",
                    // the bytes CC CC a b c 0 become a b c 0 c 0: the old tail behind the new
                    // terminator must stay.
                    std::memmove(expected + off, expected + off + k, len + 1);
                    char* r = Routine(dest, source);
                    if (r != dest || std::memcmp(buf, expected, sizeof buf) != 0)
                        out.Add("Source = Dest + %u, length %u, offset %u: wrong result", k, len,
                                off);
                    if (out.Full())
                        return;
                }
    });
    return failures;
}

TFailures CheckContract(TStrCopyFunction Routine, unsigned MaxFailures) {
    // Each check has its own limit, so with 10 the joined list can hold up to 30 failures.
    TFailures all = CheckCopies(Routine, MaxFailures);
    AppendAll(all, CheckPageBoundaries(Routine, MaxFailures));
    AppendAll(all, CheckOverlap(Routine, MaxFailures));
    return all;
}
