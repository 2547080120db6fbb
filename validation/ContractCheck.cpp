#include "ContractCheck.h"

#include "FaultGuard.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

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

// Runs Body under the fault guard; a fault (or the guard's time limit) ends the check and
// becomes one failure naming the case it happened in.
template <class F> void Guarded(TCollector& Out, F&& Body) {
    try {
        GuardProcessorFaults(Body);
    } catch (const std::exception& e) {
        Out.Fail("%s", e.what());
    }
}

void CallChecked(TCollector& Out, TStrCopyFunction Routine, char* Dest, const char* Source) {
    for (const std::string& f : CheckMachineState(Routine, Dest, Source))
        Out.Fail("%s", f.c_str());
}

// Fills the watched bytes [WatchBegin, WatchEnd), which hold Dest but not Source, with the
// canary, lets Routine copy the Length characters at Source and checks that exactly Dest[0] to
// Dest[Length] changed, to the string and its terminator, and that Source stayed as it was.
void CheckCopy(TCollector& Out, TStrCopyFunction Routine, char* Dest, const char* Source,
               unsigned Length, char* WatchBegin, char* WatchEnd) {
    char before[ContractMaxLength + 1];
    std::memcpy(before, Source, Length + 1);
    std::memset(WatchBegin, Canary, static_cast<std::size_t>(WatchEnd - WatchBegin));
    CallChecked(Out, Routine, Dest, Source);
    for (char* p = WatchBegin; p < WatchEnd; ++p) {
        const bool copied = p >= Dest && p <= Dest + Length;
        const auto want = static_cast<unsigned char>(copied ? before[p - Dest] : Canary);
        if (static_cast<unsigned char>(*p) != want) {
            Out.Fail("byte %d of Dest is %02X, expected %02X", static_cast<int>(p - Dest),
                     static_cast<unsigned char>(*p), want);
            break;
        }
    }
    if (std::memcmp(Source, before, Length + 1) != 0)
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

} // namespace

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
    if (s.Result != Dest) {
        std::snprintf(text, sizeof text, "returned %p instead of Dest %p",
                      static_cast<void*>(s.Result), static_cast<void*>(Dest));
        add(text);
    }
    return failures;
}

TFailures CheckCopies(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    constexpr unsigned Size = 16 + ContractMaxLength + 1 + 16;
    alignas(16) char src[Size + 16];
    alignas(16) char dst[Size + 16];
    Guarded(out, [&] {
        for (unsigned len = 0; len <= ContractMaxLength && !out.Full(); ++len)
            for (unsigned so = 0; so <= ContractMaxOffset && !out.Full(); ++so)
                for (unsigned d_o = 0; d_o <= ContractMaxOffset && !out.Full(); ++d_o) {
                    std::memset(src, 'Q', sizeof src); // junk behind the terminator
                    FillString(src + so, len, so);
                    out.SetCase("length %u, source offset %u, dest offset %u", len, so, d_o);
                    CheckCopy(out, Routine, dst + d_o, src + so, len, dst, dst + sizeof dst);
                }
    });
    return failures;
}

TFailures CheckPageBoundaries(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    TGuardedRegion srcRegion(PageSize());
    TGuardedRegion dstRegion(PageSize());
    char* const page = dstRegion.Begin();
    char* const pageEnd = dstRegion.End();
    Guarded(out, [&] {
        for (unsigned len = 0; len <= ContractMaxLength && !out.Full(); ++len) {
            // The terminator is the last byte before a no-access page; the copy goes to the
            // start of a page, to its very end, and to an offset in between.
            char* source = srcRegion.End() - (len + 1);
            FillString(source, len, 0);
            struct {
                char* Dest;
                const char* Where;
            } dests[] = {{page, "Dest at the first byte of a page"},
                         {pageEnd - (len + 1), "copy ending on the last byte of a page"},
                         {page + 64 + len % 16, "Dest inside a page"}};
            for (const auto& d : dests) {
                out.SetCase("terminator on the last byte before a no-access page, length %u, %s",
                            len, d.Where);
                CheckCopy(out, Routine, d.Dest, source, len, page, pageEnd);
            }
            // The source starts at the first byte after a no-access page.
            char* start = srcRegion.Begin();
            FillString(start, len, 0);
            char* d = page + 64 + (len * 7) % 16;
            out.SetCase("source on the first byte after a no-access page, length %u, dest "
                        "offset %u",
                        len, Offset16(d));
            CheckCopy(out, Routine, d, start, len, page, pageEnd);
        }
    });
    return failures;
}

TFailures CheckOverlap(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    constexpr unsigned Size = 16 + ContractMaxDistance + ContractMaxLength + 1 + 16;
    alignas(16) char buf[Size];
    alignas(16) char expected[Size];
    Guarded(out, [&] {
        for (unsigned k = 0; k <= ContractMaxDistance && !out.Full(); ++k)
            for (unsigned len = 0; len <= ContractMaxLength && !out.Full(); ++len)
                for (unsigned off = 0; off <= ContractMaxOffset && !out.Full(); ++off) {
                    std::memset(buf, Canary, sizeof buf);
                    char* dest = buf + off;
                    char* source = dest + k;
                    FillString(source, len, 0);
                    std::memcpy(expected, buf, sizeof buf);
                    std::memmove(expected + off, expected + off + k, len + 1);
                    out.SetCase("Source = Dest + %u, length %u, dest offset %u", k, len, off);
                    CallChecked(out, Routine, dest, source);
                    for (unsigned i = 0; i < Size; ++i)
                        if (buf[i] != expected[i]) {
                            out.Fail("byte %d of Dest is %02X, expected %02X",
                                     static_cast<int>(i) - static_cast<int>(off),
                                     static_cast<unsigned char>(buf[i]),
                                     static_cast<unsigned char>(expected[i]));
                            break;
                        }
                }
    });
    return failures;
}

TFailures CheckHalfAlignedPairs(TStrCopyFunction Routine, unsigned MaxFailures) {
    TFailures failures;
    TCollector out(failures, MaxFailures);
    TGuardedRegion srcRegion(PageSize());
    TGuardedRegion dstRegion(PageSize());
    Guarded(out, [&] {
        for (unsigned len = 0; len <= ContractMaxLength && !out.Full(); ++len) {
            // Both pointers are 2 modulo 4, as close to the end of their page as the string
            // allows, so the aligned block that holds the terminator is the page's last one.
            char* source = HalfAlignedAtOrBelow(srcRegion.End() - (len + 1));
            std::memset(source, Canary, static_cast<std::size_t>(srcRegion.End() - source));
            FillString(source, len, len);
            char* highest = HalfAlignedAtOrBelow(dstRegion.End() - (len + 1));
            for (unsigned step = 0; step < 4 && !out.Full(); ++step) {
                char* dest = highest - 4 * step;
                out.SetCase("Source and Dest both 2 modulo 4 at a page end, length %u, source "
                            "offset %u, dest offset %u",
                            len, Offset16(source), Offset16(dest));
                CheckCopy(out, Routine, dest, source, len, dstRegion.Begin(), dstRegion.End());
            }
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
