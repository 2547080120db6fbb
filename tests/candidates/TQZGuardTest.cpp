// The overlap guard of the TQZ routines: Source 0 to 3 bytes after Dest (0 to 7 for the MMX
// routine) goes to a byte path, the distance at the limit and beyond to the block path. Both
// sides of the limit must leave the old source string at Dest and hand back the registers
// unchanged (the contract harness checks registers only with separate buffers).
#include "tests/support/TestSupport.h"
#include "validation/ContractCheck.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct TGuardCase : NamedCase { // Name: the family
    unsigned Limit;             // the guard holds for distances below it
};

class TQZGuard : public ::testing::TestWithParam<TGuardCase> {};

TEST_P(TQZGuard, OverlappingCopiesOnBothSidesOfTheLimit) {
    const TGuardCase& c = GetParam();
    constexpr unsigned MaxLength = 40;
    const std::vector<std::string> copies = CopiesOf(c.Name);
    ASSERT_EQ(copies.size(), 4u);
    for (const std::string& name : copies) {
        TStrCopyFunction routine = RoutineNamed(name);
        unsigned failures = 0;
        for (unsigned distance = 0; distance <= c.Limit + 1; ++distance)
            for (unsigned length = 0; length <= MaxLength; ++length)
                for (unsigned offset = 0; offset < 8; ++offset) {
                    alignas(8) char buffer[8 + 9 + MaxLength + 1 + 8];
                    alignas(8) char expected[sizeof buffer];
                    std::memset(buffer, CanaryByte, sizeof buffer);
                    char* dest = buffer + offset;
                    char* source = dest + distance;
                    for (unsigned i = 0; i < length; ++i)
                        source[i] = static_cast<char>('A' + (i * 7) % 26);
                    source[length] = 0;
                    std::memcpy(expected, buffer, sizeof buffer);
                    std::memmove(expected + offset, expected + offset + distance, length + 1);

                    TFailures machine = CheckMachineState(routine, dest, source);
                    bool wrong = std::memcmp(buffer, expected, sizeof buffer) != 0;
                    if ((wrong || !machine.empty()) && ++failures <= 5)
                        ADD_FAILURE()
                            << name << ", Source = Dest + " << distance << ", length " << length
                            << ", offset " << offset << (wrong ? ": wrong result " : ": ")
                            << (machine.empty() ? "" : machine.front());
                }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Families, TQZGuard,
    ::testing::Values(TGuardCase{{"StrCopy_TQZ_PAS_4"}, 4}, TGuardCase{{"StrCopy_TQZ_IA32_6"}, 4},
                      TGuardCase{{"StrCopy_TQZ_IA32_7"}, 4}, TGuardCase{{"StrCopy_TQZ_IA32_8"}, 4},
                      TGuardCase{{"StrCopy_TQZ_MMX_1"}, 8}, TGuardCase{{"StrCopy_TQZ_IA32_9"}, 4}),
    [](const auto& info) { return std::string(info.param.Name + 8); });

} // namespace
