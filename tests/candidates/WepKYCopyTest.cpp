// The Wep and KY entries where their unrolled loops turn: strings that end just before, at and
// just after the end of an iteration (16 bytes for StrCopy_Wep_IA32_3, 32 for the others) or
// of the KY routines' first exit group (16 bytes), and several iterations further. Every copy
// runs at all four Dest alignments, odd ones included, with strings made of every non-zero
// byte value (the word tests compare with 0xFF, the KY pairs XOR bytes into a register), against
// no-access pages so that a read past the terminator or before Source, or a write past Dest[n],
// faults.
#include "candidates/Catalogue.h"
#include "platform/FaultGuard.h"
#include "tests/support/FixedCatalogue.h"
#include "tests/support/TestSupport.h"
#include "validation/ContractCheck.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr unsigned Lengths[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 255, 1000};
constexpr unsigned MaxLength = 1000;
constexpr unsigned Margin = 16; // canary bytes checked on each side of Dest
constexpr std::size_t MaxFailures = 10;

// Two fillings: byte values 1, 2, ... 255, 1, ... and 255, 254, ... 1, 255, ...
char PatternChar(unsigned Pattern, unsigned i) {
    return static_cast<char>(Pattern == 0 ? i % 255 + 1 : 255 - i % 255);
}

void FillString(char* Source, unsigned Length, unsigned Pattern) {
    for (unsigned i = 0; i < Length; ++i)
        Source[i] = PatternChar(Pattern, i);
    Source[Length] = 0;
}

class FamilyCopy : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The entries come from the fixed table; the core must hold the same one there.
        ASSERT_EQ(std::string(CatalogueEntry(GetParam()).Name), FixedEntries().at(GetParam()).Name);
    }

    TStrCopyFunction Routine() const { return CatalogueEntry(GetParam()).Routine; }

    // Calls the routine with Dest inside a canary-filled window [Window, Window + Span) and
    // records what broke: machine state, the copy, any byte written outside Dest[0..n].
    void CopyAndCheck(const char* What, char* Window, std::size_t Span, char* Dest,
                      const char* Source, unsigned Length) {
        if (Failures.size() >= MaxFailures)
            return;
        std::memset(Window, CanaryByte, Span);
        std::string expected(Window, Span);
        std::memcpy(&expected[Dest - Window], Source, Length + 1);
        for (const auto& f : CheckMachineState(Routine(), Dest, Source))
            Failures.push_back(std::string(What) + ": " + f);
        if (std::memcmp(Window, expected.data(), Span) != 0) {
            std::size_t first = 0;
            while (Window[first] == expected[first])
                ++first;
            char text[64];
            std::snprintf(text, sizeof text, ": byte %d of Dest wrong",
                          static_cast<int>(Window + first - Dest));
            Failures.push_back(What + std::string(text));
        }
    }

    TFailures Failures;
};

TEST_P(FamilyCopy, LengthsAroundTheLoopEndsAtEveryDestAlignment) {
    TGuardedRegion source(MaxLength + 1);
    TGuardedRegion dest(MaxLength + 1 + 2 * Margin);
    char what[160] = "";
    try {
        GuardProcessorFaults([&] {
            for (unsigned length : Lengths)
                for (unsigned pattern = 0; pattern < 2; ++pattern)
                    for (unsigned offset = 0; offset < 4; ++offset) {
                        std::snprintf(what, sizeof what,
                                      "length %u, pattern %u, Dest offset %u, terminator before "
                                      "a no-access page",
                                      length, pattern, offset);
                        char* s = source.End() - (length + 1);
                        FillString(s, length, pattern);
                        CopyAndCheck(what, dest.Begin(), length + 1 + 2 * Margin,
                                     dest.Begin() + Margin + offset, s, length);

                        // Source right after a no-access page; Dest ends offset bytes before
                        // one, so at offset 0 its terminator is the last accessible byte.
                        std::snprintf(what, sizeof what,
                                      "length %u, pattern %u, Dest offset %u, Source after a "
                                      "no-access page",
                                      length, pattern, offset);
                        s = source.Begin();
                        FillString(s, length, pattern);
                        char* window = dest.End() - (length + 1 + offset + Margin);
                        CopyAndCheck(what, window, length + 1 + offset + Margin, window + Margin, s,
                                     length);
                    }
        });
    } catch (const EProcessorFault& e) {
        Failures.push_back(std::string(what) + ": " + e.what());
    }
    EXPECT_TRUE(Failures.empty()) << JoinFailures(Failures);
}

// Source = Dest + k with k up to beyond an iteration: the steps copy forward, so the string
// arrives intact even where a later load reads a byte an earlier store has just written.
TEST_P(FamilyCopy, SourceFurtherOnInTheSameBuffer) {
    constexpr unsigned Distances[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 64};
    constexpr unsigned OverlapLengths[] = {16, 17, 32, 33, 100, 255};
    alignas(16) char buffer[Margin + 64 + 255 + 1 + Margin];
    alignas(16) char expected[sizeof buffer];
    for (unsigned k : Distances)
        for (unsigned length : OverlapLengths)
            for (unsigned offset = 0; offset < 4; ++offset) {
                std::memset(buffer, CanaryByte, sizeof buffer);
                char* d = buffer + Margin + offset;
                FillString(d + k, length, 0);
                std::memcpy(expected, buffer, sizeof buffer);
                std::memmove(expected + (d - buffer), d + k, length + 1);
                TFailures m = CheckMachineState(Routine(), d, d + k);
                EXPECT_TRUE(m.empty()) << JoinFailures(m);
                EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0)
                    << "Source = Dest + " << k << ", length " << length << ", Dest offset "
                    << offset;
            }
}

INSTANTIATE_TEST_SUITE_P(Wep, FamilyCopy,
                         ::testing::ValuesIn(FixedEntriesWithPrefix("StrCopy_Wep_")), EntryName());
INSTANTIATE_TEST_SUITE_P(KY, FamilyCopy, ::testing::ValuesIn(FixedEntriesWithPrefix("StrCopy_KY_")),
                         EntryName());

} // namespace
