#include "validation/ContractCheck.h"

#include "platform/FaultGuard.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned char Canary = 0xCC;

std::size_t PageSize() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Non-zero string characters that differ from neighbour to neighbour and from the canary.
char StringChar(unsigned i) {
    return static_cast<char>('a' + i % 26);
}

unsigned Offset16(const void* Address) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Address) & 15);
}

// Collects failures, each prefixed with the case being run. The case text is set before every
// call, so a fault that ends a check is reported with the length and offsets it happened at.
class TCollector {
public:
    TCollector(TFailures& Failures, unsigned Max) : Failures(Failures), Max(Max) { Case[0] = 0; }
    bool Full() const { return Failures.size() >= Max; }

    [[gnu::format(printf, 2, 3)]] void SetCase(const char* Format, ...) {
        va_list args;
        va_start(args, Format);
        std::vsnprintf(Case, sizeof Case, Format, args);
        va_end(args);
    }

    [[gnu::format(printf, 2, 3)]] void Fail(const char* Format, ...) {
        if (Full())
            return;
        char text[256];
        va_list args;
        va_start(args, Format);
        std::vsnprintf(text, sizeof text, Format, args);
        va_end(args);
        Failures.emplace_back(std::string(Case) + ": " + text);
    }

private:
    TFailures& Failures;
    unsigned Max;
    char Case[160];
};

void AppendAll(TFailures& To, const TFailures& From) {
    To.insert(To.end(), From.begin(), From.end());
}

// Runs Body(Length) for every length of the checks, in ascending order, LengthsPerRegion
// lengths to a guarded region, so that what a call changes of the process (a signal handler,
// the signal mask) is put back and reported before the next lengths' calls, at a few system
// calls per region. A fault (or the guard's time limit) ends the check and becomes one failure
// naming the case it happened in; a change found when a region ends names its lengths.
constexpr std::size_t LengthsPerRegion = 8;

template <class F> void EachLength(TCollector& Out, F&& Body) {
    static const std::vector<unsigned> lengths = [] {
        std::vector<unsigned> l;
        for (unsigned len = 0; len <= ContractMaxLength; ++len)
            l.push_back(len);
        l.insert(l.end(), ContractLongLengths().begin(), ContractLongLengths().end());
        return l;
    }();
    for (std::size_t first = 0; first < lengths.size() && !Out.Full(); first += LengthsPerRegion) {
        const std::size_t end = std::min(first + LengthsPerRegion, lengths.size());
        try {
            GuardProcessorFaults([&] {
                for (std::size_t i = first; i < end && !Out.Full(); ++i)
                    Body(lengths[i]);
            });
        } catch (const EProcessorFault& e) {
            if (e.Signal == 0) // the region ran to its end but changed the process
                Out.SetCase("lengths %u to %u", lengths[first], lengths[end - 1]);
            Out.Fail("%s", e.what());
            return;
        } catch (const std::exception& e) {
            Out.Fail("%s", e.what());
            return;
        }
    }
}

void CallChecked(TCollector& Out, TStrCopyFunction Routine, char* Dest, const char* Source) {
    for (const std::string& f : CheckMachineState(Routine, Dest, Source))
        Out.Fail("%s", f.c_str());
}

// The first byte of [Begin, End) that is not the canary, or End.
const char* FirstNotCanary(const char* Begin, const char* End) {
    static const std::vector<char> Block(4096, static_cast<char>(Canary));
    while (End - Begin >= 4096 && std::memcmp(Begin, Block.data(), 4096) == 0)
        Begin += 4096;
    if (Begin < End &&
        std::memcmp(Begin, Block.data(),
                    static_cast<std::size_t>(std::min<std::ptrdiff_t>(End - Begin, 4096))) == 0)
        Begin += std::min<std::ptrdiff_t>(End - Begin, 4096);
    while (Begin < End && static_cast<unsigned char>(*Begin) == Canary)
        ++Begin;
    return Begin;
}

// Fills the watched bytes [WatchBegin, WatchEnd), which hold Dest but not Source, with the
// canary, lets Routine copy the Length characters at Source and checks that exactly Dest[0] to
// Dest[Length] changed, to the string and its terminator, and that Source stayed as it was.
// Before holds room for the string and its terminator.
void CheckCopy(TCollector& Out, TStrCopyFunction Routine, char* Dest, const char* Source,
               unsigned Length, char* WatchBegin, char* WatchEnd, char* Before) {
    std::memcpy(Before, Source, Length + 1);
    std::memset(WatchBegin, Canary, static_cast<std::size_t>(WatchEnd - WatchBegin));
    CallChecked(Out, Routine, Dest, Source);
    // The first wrong byte: before Dest, in the copy, or behind it.
    const char* wrong = FirstNotCanary(WatchBegin, Dest);
    if (wrong == Dest) {
        if (std::memcmp(Dest, Before, Length + 1) != 0)
            while (*wrong == Before[wrong - Dest])
                ++wrong;
        else
            wrong = FirstNotCanary(Dest + Length + 1, WatchEnd);
    }
    if (wrong != WatchEnd) {
        const bool copied = wrong >= Dest && wrong <= Dest + Length;
        const auto want = static_cast<unsigned char>(copied ? Before[wrong - Dest] : Canary);
        Out.Fail("byte %d of Dest is %02X, expected %02X", static_cast<int>(wrong - Dest),
                 static_cast<unsigned char>(*wrong), want);
    }
    if (std::memcmp(Source, Before, Length + 1) != 0)
        Out.Fail("Source changed");
}

void FillString(char* At, unsigned Length, unsigned Seed) {
    for (unsigned i = 0; i < Length; ++i)
        At[i] = StringChar(i + Seed);
    At[Length] = 0;
}

// The highest address at or below Last that is 2 modulo 4.
char* HalfAlignedAtOrBelow(char* Last) {
    const auto a = reinterpret_cast<std::uintptr_t>(Last);
    return Last - ((a - 2) & 3);
}

// Room for Size bytes from a 16-byte boundary.
class TAlignedBuffer {
public:
    explicit TAlignedBuffer(std::size_t Size) : Storage(Size + 15) {}
    char* Begin() {
        const auto a = reinterpret_cast<std::uintptr_t>(Storage.data());
        return Storage.data() + ((16 - (a & 15)) & 15);
    }

private:
    std::vector<char> Storage;
};

// The source and destination offsets tried for a length: every pair up to ContractMaxLength;
// beyond it every source offset with Dest 16-byte aligned and every dest offset with Source
// aligned, which still meets every relative alignment of the two.
template <class F> void EachOffsetPair(unsigned Length, F&& Pair) {
    if (Length <= ContractMaxLength) {
        for (unsigned so = 0; so <= ContractMaxOffset; ++so)
            for (unsigned d_o = 0; d_o <= ContractMaxOffset; ++d_o)
                Pair(so, d_o);
        return;
    }
    for (unsigned so = 0; so <= ContractMaxOffset; ++so)
        Pair(so, 0u);
    for (unsigned d_o = 1; d_o <= ContractMaxOffset; ++d_o)
        Pair(0u, d_o);
}

// Two regions between no-access pages, for a source and a destination, large enough for the
// cases of every length up to Longest at a page end.
struct TPagePair {
    explicit TPagePair(unsigned Longest) : Source(Longest + 1 + 80), Dest(Longest + 1 + 80) {}
    TGuardedRegion Source;
    TGuardedRegion Dest;
};

// One page each for most lengths, so that every case watches a whole page without paying for
// more; two for the longest.
struct TPageRegions {
    TPageRegions() : Short(static_cast<unsigned>(PageSize()) - 81), Long(ContractLongestLength) {}
    TPagePair& For(unsigned Length) { return Length + 1 + 80 <= PageSize() ? Short : Long; }
    TPagePair Short;
    TPagePair Long;
};

} // namespace

const std::vector<unsigned>& ContractLongLengths() {
    static const std::vector<unsigned> lengths = [] {
        std::vector<unsigned> l;
        for (unsigned len = ContractMaxLength + 1; len <= 300; ++len)
            l.push_back(len);
        for (unsigned power = 512; power <= 4096; power *= 2)
            for (unsigned len : {power - 1, power, power + 1})
                l.push_back(len);
        return l;
    }();
    return lengths;
}

TGuardedRegion::TGuardedRegion(std::size_t Accessible) {
    std::size_t page = PageSize();
    std::size_t body = (Accessible + page - 1) / page * page;
    MappingSize = body + 2 * page;
    void* p = mmap(nullptr, MappingSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::runtime_error("mmap failed");
    Mapping = static_cast<char*>(p);
    Begin_ = Mapping + page;
    End_ = Begin_ + body;
    if (mprotect(Begin_, body, PROT_READ | PROT_WRITE) != 0) {
        munmap(Mapping, MappingSize);
        throw std::runtime_error("mprotect failed");
    }
}

TGuardedRegion::~TGuardedRegion() {
    munmap(Mapping, MappingSize);
}

TFailures CheckMachineState(TStrCopyFunction Routine, char* Dest, const char* Source) {
    TFailures failures;
    TMachineState s;
    std::memset(&s, 0, sizeof s);
    ContractCall(Routine, Dest, Source, &s);
    auto add = [&](const char* text) { failures.emplace_back(text); };
    char text[96];
    if (s.Ebx != 0xB0B1B2B3u) {
        std::snprintf(text, sizeof text, "EBX changed to %08X", s.Ebx);
        add(text);
    }
    if (s.Esi != 0x5A5B5C5Du) {
        std::snprintf(text, sizeof text, "ESI changed to %08X", s.Esi);
        add(text);
    }
    if (s.Edi != 0xD0D1D2D3u) {
        std::snprintf(text, sizeof text, "EDI changed to %08X", s.Edi);
        add(text);
    }
    if (s.Ebp != 0xEBEAE9E8u) {
        std::snprintf(text, sizeof text, "EBP changed to %08X", s.Ebp);
        add(text);
    }
    if (s.Esp != s.EspExpected) {
        std::snprintf(text, sizeof text, "ESP changed by %d",
                      static_cast<int>(s.Esp - s.EspExpected));
        add(text);
    }
    if (s.Eflags & 0x400)
        add("direction flag left set");
    if (s.FpuEnv[4] != 0xFFFF) {
        std::snprintf(text, sizeof text, "x87/MMX registers left in use (tag word %04X)",
                      s.FpuEnv[4]);
        add(text);
    }
    DescribeFloatControlChange(s.ControlWordBefore, s.FpuEnv[0], s.MxcsrBefore, s.MxcsrAfter, text,
                               sizeof text);
    if (text[0] != 0)
        add(text);
    if (s.Result != Dest) {
        std::snprintf(text, sizeof text, "returned 0x%08X instead of Dest 0x%08X",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(s.Result)),
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(Dest)));
        add(text);
    }
    return failures;
}

TFailures CheckCopies(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    // Offset, string, terminator and 16 bytes behind, 16 more of margin.
    constexpr unsigned Size = 16 + ContractLongestLength + 1 + 16 + 16;
    TAlignedBuffer src(Size), dst(Size);
    std::vector<char> before(ContractLongestLength + 1);
    EachLength(out, [&](unsigned len) {
        // The watched destination: at least as much as for the longest string tried at every
        // offset, so that a stray write behind a short string is seen as far.
        const unsigned watched = 16 + std::max(len, ContractMaxLength) + 1 + 32;
        EachOffsetPair(len, [&](unsigned so, unsigned d_o) {
            if (out.Full())
                return;
            std::memset(src.Begin(), 'Q', so + len + 1 + 16); // junk behind the terminator
            FillString(src.Begin() + so, len, so);
            out.SetCase("length %u, source offset %u, dest offset %u", len, so, d_o);
            CheckCopy(out, Routine, dst.Begin() + d_o, src.Begin() + so, len, dst.Begin(),
                      dst.Begin() + watched, before.data());
        });
    });
    return failures;
}

TFailures CheckPageBoundaries(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    TPageRegions regions;
    std::vector<char> before(ContractLongestLength + 1);
    EachLength(out, [&](unsigned len) {
        TGuardedRegion& srcRegion = regions.For(len).Source;
        TGuardedRegion& dstRegion = regions.For(len).Dest;
        char* const page = dstRegion.Begin();
        char* const pageEnd = dstRegion.End();
        // The terminator is the last byte before a no-access page; the copy goes to the start
        // of a page, to its very end, and to an offset in between.
        char* source = srcRegion.End() - (len + 1);
        FillString(source, len, 0);
        struct {
            char* Dest;
            const char* Where;
        } dests[] = {{page, "Dest at the first byte of a page"},
                     {pageEnd - (len + 1), "copy ending on the last byte of a page"},
                     {page + 64 + len % 16, "Dest inside a page"}};
        for (const auto& d : dests) {
            if (out.Full())
                return;
            out.SetCase("terminator on the last byte before a no-access page, length %u, %s", len,
                        d.Where);
            CheckCopy(out, Routine, d.Dest, source, len, page, pageEnd, before.data());
        }
        // The source starts at the first byte after a no-access page.
        char* start = srcRegion.Begin();
        FillString(start, len, 0);
        char* d = page + 64 + (len * 7) % 16;
        out.SetCase("source on the first byte after a no-access page, length %u, dest offset %u",
                    len, Offset16(d));
        CheckCopy(out, Routine, d, start, len, page, pageEnd, before.data());
    });
    return failures;
}

TFailures CheckOverlap(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    constexpr unsigned MaxSize = 16 + ContractMaxDistance + ContractLongestLength + 1 + 16;
    TAlignedBuffer buffer(MaxSize), expectedBuffer(MaxSize);
    char* const buf = buffer.Begin();
    char* const expected = expectedBuffer.Begin();
    EachLength(out, [&](unsigned len) {
        const unsigned size = 16 + ContractMaxDistance + std::max(len, ContractMaxLength) + 1 + 16;
        for (unsigned k = 0; k <= ContractMaxDistance && !out.Full(); ++k) {
            // Every dest offset up to ContractMaxLength; beyond it one, moving with k and the
            // length.
            const bool everyOffset = len <= ContractMaxLength;
            for (unsigned off = everyOffset ? 0 : (len + k) % 16;
                 off <= (everyOffset ? ContractMaxOffset : (len + k) % 16) && !out.Full(); ++off) {
                std::memset(buf, Canary, size);
                char* dest = buf + off;
                char* source = dest + k;
                FillString(source, len, 0);
                std::memcpy(expected, buf, size);
                std::memmove(expected + off, expected + off + k, len + 1);
                out.SetCase("Source = Dest + %u, length %u, dest offset %u", k, len, off);
                CallChecked(out, Routine, dest, source);
                if (std::memcmp(buf, expected, size) != 0)
                    for (unsigned i = 0; i < size; ++i)
                        if (buf[i] != expected[i]) {
                            out.Fail("byte %d of Dest is %02X, expected %02X",
                                     static_cast<int>(i) - static_cast<int>(off),
                                     static_cast<unsigned char>(buf[i]),
                                     static_cast<unsigned char>(expected[i]));
                            break;
                        }
            }
        }
    });
    return failures;
}

TFailures CheckHalfAlignedPairs(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    TPageRegions regions;
    std::vector<char> before(ContractLongestLength + 1);
    EachLength(out, [&](unsigned len) {
        TGuardedRegion& srcRegion = regions.For(len).Source;
        TGuardedRegion& dstRegion = regions.For(len).Dest;
        // Both pointers are 2 modulo 4, as close to the end of their page as the string allows,
        // so the aligned block that holds the terminator is the page's last one.
        char* source = HalfAlignedAtOrBelow(srcRegion.End() - (len + 1));
        std::memset(source, Canary, static_cast<std::size_t>(srcRegion.End() - source));
        FillString(source, len, len);
        char* highest = HalfAlignedAtOrBelow(dstRegion.End() - (len + 1));
        for (unsigned step = 0; step < 4 && !out.Full(); ++step) {
            char* dest = highest - 4 * step;
            out.SetCase("Source and Dest both 2 modulo 4 at a page end, length %u, source offset "
                        "%u, dest offset %u",
                        len, Offset16(source), Offset16(dest));
            CheckCopy(out, Routine, dest, source, len, dstRegion.Begin(), dstRegion.End(),
                      before.data());
        }
    });
    return failures;
}

TFailures CheckContract(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures all = CheckCopies(Routine, MaxFailures);
    AppendAll(all, CheckPageBoundaries(Routine, MaxFailures));
    AppendAll(all, CheckOverlap(Routine, MaxFailures));
    AppendAll(all, CheckHalfAlignedPairs(Routine, MaxFailures));
    return all;
}

TContractViolation FirstContractViolation(TStrCopyFunction Routine) {
    static const struct {
        const char* Name;
        TFailures (*Run)(TStrCopyFunction, unsigned);
    } checks[] = {{"copies", CheckCopies},
                  {"page boundaries", CheckPageBoundaries},
                  {"overlap", CheckOverlap},
                  {"2 mod 4 pairs", CheckHalfAlignedPairs}};
    for (const auto& check : checks) {
        TFailures failures = check.Run(Routine, 1);
        if (!failures.empty())
            return {check.Name, failures.front()};
    }
    return {};
}
