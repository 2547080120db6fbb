// StrCopy_TQZ_MMX_1 touches MMX only on its block path: strings of up to 7 characters, and any
// call the overlap guard sends to the byte loop, leave MM0, MM1 and the tag word alone; from 8
// characters on it uses MMX and leaves with EMMS.
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr std::uint64_t Pattern0 = 0x0123456789ABCDEFull;
constexpr std::uint64_t Pattern1 = 0xFEDCBA9876543210ull;

struct TMmxState {
    std::uint64_t Mm0, Mm1;
    std::uint16_t FpuEnv[14]; // fnstenv image; the tag word is at index 4
    std::uint16_t TagWord() const { return FpuEnv[4]; }
};

// Calls Routine with MM0 and MM1 loaded with the patterns (which marks all eight x87/MMX
// registers in use) and records what the call left: the tag word as it returned, then the two
// registers. Ends with EMMS, so the caller's x87 state stays empty. The stored tag word
// classifies each register's contents, so "untouched" is judged against a call of the
// reference routine, which uses no MMX.
char* CallWithMmxLoaded(TStrCopyFunction Routine, char* Dest, const char* Source,
                        TMmxState& State) {
    State.Mm0 = Pattern0;
    State.Mm1 = Pattern1;
    // EAX and EDX are in-out operands, so no memory operand is addressed through them; ECX is
    // the candidate's to change; EBX, ESI and EDI it preserves.
    asm volatile(
        "movq %[m0], %%mm0\n\t"
        "movq %[m1], %%mm1\n\t"
        "call *%[fn]\n\t"
        "fnstenv %[env]\n\t"
        "fldenv %[env]\n\t"
        "movq %%mm0, %[m0]\n\t"
        "movq %%mm1, %[m1]\n\t"
        "emms"
        : "+a"(Dest),
          "+d"(Source), [m0] "+m"(State.Mm0), [m1] "+m"(State.Mm1), [env] "=m"(State.FpuEnv)
        : [fn] "r"(Routine)
        : "ecx", "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)",
          "st(7)");
    return Dest;
}

constexpr int Separate = -1;

struct TMmxCase : NamedCase {
    unsigned Length;
    int Distance; // Source = Dest + Distance in one buffer; Separate: two buffers
    bool UsesMmx;
};

class TQZMmxState : public ::testing::TestWithParam<TMmxCase> {};

TEST_P(TQZMmxState, TouchedOnlyOnTheBlockPath) {
    const TMmxCase& c = GetParam();
    const std::vector<std::string> copies = CopiesOf("StrCopy_TQZ_MMX_1");
    ASSERT_EQ(copies.size(), 4u);
    for (const std::string& copy : copies) {
        TStrCopyFunction routine = RoutineNamed(copy);
        for (unsigned offset = 0; offset < 8; ++offset) { // source alignment within a block
            SCOPED_TRACE(copy + ", source offset " + std::to_string(offset));
            alignas(8) char buffer[128];
            alignas(8) char separate[128];
            std::memset(buffer, 'Q', sizeof buffer);
            std::memset(separate, 'Q', sizeof separate);
            bool overlap = c.Distance != Separate;
            char* dest = overlap ? buffer + offset : separate + 3;
            char* source = overlap ? dest + c.Distance : buffer + offset;
            std::string text;
            for (unsigned i = 0; i < c.Length; ++i)
                text += static_cast<char>('a' + i % 26);
            std::memcpy(source, text.c_str(), c.Length + 1);

            TMmxState baseline, state;
            char scratch[4];
            CallWithMmxLoaded(&StrCopy, scratch, "", baseline);
            ASSERT_NE(baseline.TagWord(), 0xFFFF);
            char* result = CallWithMmxLoaded(routine, dest, source, state);
            EXPECT_EQ(result, dest);
            EXPECT_EQ(std::string(dest), text);
            if (c.UsesMmx) {
                EXPECT_EQ(state.TagWord(), 0xFFFF) << "MMX used without EMMS";
                EXPECT_NE(state.Mm1, Pattern1) << "the block path did not load MM1";
            } else {
                EXPECT_EQ(state.TagWord(), baseline.TagWord())
                    << "EMMS executed on a byte-only path";
                EXPECT_EQ(state.Mm0, Pattern0);
                EXPECT_EQ(state.Mm1, Pattern1);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TQZMmxState,
                         ::testing::Values(TMmxCase{{"Empty"}, 0, Separate, false},
                                           TMmxCase{{"SevenCharacters"}, 7, Separate, false},
                                           TMmxCase{{"EightCharacters"}, 8, Separate, true},
                                           TMmxCase{{"SixteenCharacters"}, 16, Separate, true},
                                           TMmxCase{{"FortyCharacters"}, 40, Separate, true},
                                           TMmxCase{{"GuardAtDistance0"}, 40, 0, false},
                                           TMmxCase{{"GuardAtDistance1"}, 40, 1, false},
                                           TMmxCase{{"GuardAtDistance7"}, 40, 7, false},
                                           TMmxCase{{"NoGuardAtDistance8"}, 40, 8, true}),
                         CaseName());

} // namespace
