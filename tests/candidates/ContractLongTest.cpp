// The contract check beyond 79 characters and in the floating-point state: routines that keep
// the contract for short strings and break it only for long ones, or only in the x87 control
// word or MXCSR, each answered with the case and what broke.
#include "platform/FaultGuard.h"
#include "tests/support/FaultyRoutines.h"
#include "validation/ContractCheck.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <sys/mman.h>

namespace {

std::size_t Length(const char* Source) {
    std::size_t n = 0;
    while (Source[n] != 0)
        ++n;
    return n;
}

STRCOPY_ROUTINE CopyBytes(char* Dest, const char* Source) {
    char* d = Dest;
    while ((*d++ = *Source++) != 0) {
    }
    return Dest;
}

// From 256 characters on, unaligned 4-byte loads: up to 3 bytes read past the terminator,
// across the end of a page when the string ends there.
STRCOPY_ROUTINE WordsFrom256(char* Dest, const char* Source) {
    if (Length(Source) < 256)
        return CopyBytes(Dest, Source);
    for (std::size_t i = 0;; i += 4) {
        volatile std::uint32_t block;
        std::memcpy(const_cast<std::uint32_t*>(&block), Source + i, 4);
        for (std::size_t j = 0; j < 4; ++j) {
            Dest[i + j] = static_cast<char>(block >> (8 * j));
            if (Dest[i + j] == 0)
                return Dest;
        }
    }
}

// From 1,000 characters on, a byte written behind the terminator.
STRCOPY_ROUTINE WritesBehindFrom1000(char* Dest, const char* Source) {
    const std::size_t n = Length(Source);
    CopyBytes(Dest, Source);
    if (n >= 1000)
        Dest[n + 1] = '!';
    return Dest;
}

// From 300 characters on, copies from the terminator back to the first character, which ruins
// an overlapping copy with Source above Dest.
STRCOPY_ROUTINE BackwardsFrom300(char* Dest, const char* Source) {
    const std::size_t n = Length(Source);
    if (n < 300)
        return CopyBytes(Dest, Source);
    for (std::size_t i = n + 1; i-- > 0;)
        Dest[i] = Source[i];
    return Dest;
}

// Resets SIGSEGV to its default action after a string of 85 characters, and copies correctly.
STRCOPY_ROUTINE ResetsSigsegvAt85(char* Dest, const char* Source) {
    if (Length(Source) == 85)
        std::signal(SIGSEGV, SIG_DFL);
    return CopyBytes(Dest, Source);
}

// The lengths as README and `contract --help` state them.
TEST(ContractLongLengths, Are80To300AndThePowersOfTwoFrom512To4096EachLessOneAndPlusOne) {
    std::vector<unsigned> expected;
    for (unsigned n = 80; n <= 300; ++n)
        expected.push_back(n);
    for (unsigned n :
         {511u, 512u, 513u, 1023u, 1024u, 1025u, 2047u, 2048u, 2049u, 4095u, 4096u, 4097u})
        expected.push_back(n);
    EXPECT_EQ(ContractLongLengths(), expected);
    EXPECT_EQ(ContractLongLengths().back(), ContractLongestLength);
}

struct TLongCase {
    const char* Name;
    TStrCopyFunction Routine;
    const char* Check;
    const char* Message; // the whole first violation, or its start where an address follows
};

class LongOrStateViolation : public ::testing::TestWithParam<TLongCase> {};

TEST_P(LongOrStateViolation, IsTheFirstAndNamesItsCase) {
    const TLongCase& c = GetParam();
    const TContractViolation v = FirstContractViolation(c.Routine);
    EXPECT_EQ(v.Check, c.Check) << v.Message;
    EXPECT_EQ(v.Message.rfind(c.Message, 0), 0u) << v.Message;
}

// Offsets: at the long lengths the copies start with source offset 0, dest offset 0; the
// overlaps use dest offset (length + k) mod 16, 13 for length 300 and k = 1. The control words
// are Linux's initial ones, which the test program keeps.
INSTANTIATE_TEST_SUITE_P(
    Routines, LongOrStateViolation,
    ::testing::Values(
        TLongCase{"DirectionFlagFrom100", Faulty_DirectionFlagFrom100, "copies",
                  "length 100, source offset 0, dest offset 0: direction flag left set"},
        TLongCase{"ReturnsDestPlus1At100", Faulty_ReturnsDestPlus1At100, "copies",
                  "length 100, source offset 0, dest offset 0: returned 0x"},
        TLongCase{"UnmasksMxcsr", Faulty_UnmasksMxcsr, "copies",
                  "length 0, source offset 0, dest offset 0: MXCSR changed from 1F80 to 0000"},
        TLongCase{"ChangesControlWord", Faulty_ChangesControlWord, "copies",
                  "length 0, source offset 0, dest offset 0: x87 control word changed from 037F "
                  "to 0F7F"},
        TLongCase{"WordsFrom256", WordsFrom256, "page boundaries",
                  "terminator on the last byte before a no-access page, length 256, Dest at the "
                  "first byte of a page: Access violation: read of address 0x"},
        TLongCase{"WritesBehindFrom1000", WritesBehindFrom1000, "copies",
                  "length 1023, source offset 0, dest offset 0: byte 1024 of Dest is 21, "
                  "expected CC"},
        TLongCase{"BackwardsFrom300", BackwardsFrom300, "overlap",
                  "Source = Dest + 1, length 300, dest offset 13: byte 0 of Dest is "},
        TLongCase{"ResetsSigsegvAt85", ResetsSigsegvAt85, "copies",
                  "lengths 80 to 87: SIGSEGV handler not preserved"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The returned pointer is written as 0x and eight digits, and it is Dest + 1.
TEST(LongOrStateViolation, TheWrongPointerIsDestPlusOneInFullHexadecimal) {
    const TContractViolation v = FirstContractViolation(Faulty_ReturnsDestPlus1At100);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        v.Message, m, std::regex("returned 0x([0-9A-F]{8}) instead of Dest 0x([0-9A-F]{8})$")))
        << v.Message;
    EXPECT_EQ(std::strtoul(m[1].str().c_str(), nullptr, 16),
              std::strtoul(m[2].str().c_str(), nullptr, 16) + 1);
}

// The page ends at the long lengths: the source's terminator on a page's last byte, and the
// source on a page's first byte, at every length, the longest included.
TEST(LongOrStateViolation, PageEndsAreTriedUpToTheLongest) {
    const TFailures failures = CheckPageBoundaries(WordsFrom256, 1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures.front().find("length 256,"), std::string::npos) << failures.front();
    EXPECT_EQ(CheckPageBoundaries(CopyBytes, 1), TFailures{});
    EXPECT_EQ(CheckHalfAlignedPairs(CopyBytes, 1), TFailures{});
}

// After the contract check caught a routine that reset SIGSEGV, a fault is still caught.
TEST(LongOrStateViolation, AFaultAfterAResetHandlerIsStillCaught) {
    FirstContractViolation(ResetsSigsegvAt85);
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_THROW(GuardProcessorFaults([&] { StrCopy(static_cast<char*>(page), "x"); }),
                 EProcessorFault);
    munmap(page, 4096);
}

} // namespace
