// The checked call the suite makes: it passes a sound routine's result through, and it names
// every part of the register contract that a routine breaks, with the caller's state intact.
#include "platform/ContractCall.h"
#include "platform/FaultGuard.h"
#include "tests/support/FaultyRoutines.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::uint32_t Eflags() {
    std::uint32_t flags;
    __asm__ volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return flags;
}

// The message of the fault that a checked call of Routine on a 7-character string raises, or
// "" when it raises none.
std::string CheckedCallFault(TStrCopyFunction Routine) {
    alignas(4) char dest[16];
    std::memset(dest, 'x', sizeof dest);
    try {
        GuardProcessorFaults([&] { CheckedCall(dest, "abcdefg", Routine); });
    } catch (const EProcessorFault& e) {
        return e.what();
    }
    return "";
}

TEST(CheckedCall, PassesTheResultOfASoundRoutine) {
    alignas(4) char dest[16];
    std::memset(dest, 'x', sizeof dest);
    char* result = nullptr;
    GuardProcessorFaults([&] { result = CheckedCall(dest + 1, "abcdefg", &StrCopy); });
    EXPECT_EQ(result, dest + 1);
    EXPECT_STREQ(dest + 1, "abcdefg");
    EXPECT_EQ(dest[9], 'x');
}

TEST(CheckedCall, ReturnsWhatTheRoutineReturnsEvenIfWrong) {
    alignas(4) char dest[16];
    const char* source = "abc";
    char* result = nullptr;
    GuardProcessorFaults([&] { result = CheckedCall(dest, source, Faulty_ReturnsSource); });
    EXPECT_EQ(result, source);
}

struct TViolationCase {
    const char* Name;
    TStrCopyFunction Routine;
    const char* Message;
};

void PrintTo(const TViolationCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class CheckedCallNames : public ::testing::TestWithParam<TViolationCase> {};

std::uint32_t Mxcsr() {
    std::uint32_t value;
    __asm__ volatile("stmxcsr %0" : "=m"(value));
    return value;
}

std::uint16_t ControlWord() {
    std::uint16_t value;
    __asm__ volatile("fnstcw %0" : "=m"(value));
    return value;
}

TEST_P(CheckedCallNames, TheBrokenPartOfTheContract) {
    const std::uint32_t mxcsr = Mxcsr();
    const std::uint16_t controlWord = ControlWord();
    EXPECT_EQ(CheckedCallFault(GetParam().Routine), GetParam().Message);
    // The guard's jump put the caller's registers and control words back and left the
    // direction flag clear.
    EXPECT_EQ(Eflags() & 0x400, 0u);
    EXPECT_EQ(Mxcsr(), mxcsr);
    EXPECT_EQ(ControlWord(), controlWord);
    EXPECT_EQ(CheckedCallFault(&StrCopy), "");
}

INSTANTIATE_TEST_SUITE_P(
    Violations, CheckedCallNames,
    ::testing::Values(
        TViolationCase{"Ebx", Faulty_DamagesEbx, "EBX not preserved"},
        TViolationCase{"Esi", Faulty_DamagesEsi, "ESI not preserved"},
        TViolationCase{"Edi", Faulty_DamagesEdi, "EDI not preserved"},
        TViolationCase{"Ebp", Faulty_DamagesEbp, "EBP not preserved"},
        TViolationCase{"Esp", Faulty_DamagesEsp, "ESP not preserved"},
        TViolationCase{"DirectionFlag", Faulty_LeavesDirectionFlagSet, "direction flag left set"},
        TViolationCase{"EbxAndDirectionFlag", Faulty_ClobbersRegisters,
                       "EBX not preserved, direction flag left set"},
        // From Linux's initial control words, which the test program keeps.
        TViolationCase{"Mxcsr", Faulty_UnmasksMxcsr, "MXCSR changed from 1F80 to 0000"},
        TViolationCase{"ControlWord", Faulty_ChangesControlWord,
                       "x87 control word changed from 037F to 0F7F"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The fixtures damage their register for a 7-character string only.
TEST(CheckedCall, OtherLengthsOfARegisterDamagingRoutinePass) {
    alignas(4) char dest[16];
    EXPECT_NO_THROW(GuardProcessorFaults([&] { CheckedCall(dest, "abcdef", Faulty_DamagesEsi); }));
    EXPECT_STREQ(dest, "abcdef");
}

TEST(CheckedCall, TrapsOfTheRoutineArriveAsFaultsWithTheFlagsClear) {
    for (const auto routine : {Faulty_Breakpoint, Faulty_SetsTrapFlag}) {
        EXPECT_NE(CheckedCallFault(routine).find("Breakpoint or trace trap at address"),
                  std::string::npos);
        EXPECT_EQ(Eflags() & 0x100, 0u); // trap flag
    }
}

TEST(CheckedCall, TrapOutsideTheCheckedCallIsAnIllegalInstruction) {
    try {
        GuardProcessorFaults([] { __asm__ volatile("ud2"); });
        FAIL() << "no exception";
    } catch (const EProcessorFault& e) {
        EXPECT_NE(std::string(e.what()).find("Illegal instruction at address"), std::string::npos);
    }
}

// The handler's reading of the registers at the trap, given registers as a routine leaves them.
TEST(DescribeCheckedCallTrap, TellsWhichRegistersDisagreeWithTheFrame) {
    const std::uint32_t trap = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(static_cast<const void*>(CheckedCallTrap)));
    const std::uint32_t frame = 0x0804F000;
    const TTrapRegisters sound{trap,
                               frame ^ CHECKED_CALL_EBX_KEY,
                               frame ^ CHECKED_CALL_ESI_KEY,
                               frame ^ CHECKED_CALL_EDI_KEY,
                               frame ^ CHECKED_CALL_EBP_KEY,
                               frame,
                               0x202,
                               0,
                               0};
    struct TCase {
        const char* Damage;
        TTrapRegisters Registers;
        const char* Expected;
    };
    TTrapRegisters ebxAndEsi = sound, espOnly = sound, threeOfFive = sound, flags = sound;
    ebxAndEsi.Ebx = 0;
    ebxAndEsi.Esi = 1;
    espOnly.Esp = frame + 4;
    // Three registers changed: only EBP and ESP still agree, no majority, so ESP counts.
    threeOfFive.Ebx = threeOfFive.Esi = threeOfFive.Edi = 7;
    flags.Eflags = 0x602;
    const TCase cases[] = {
        {"EBX and ESI", ebxAndEsi, "EBX not preserved, ESI not preserved"},
        {"ESP", espOnly, "ESP not preserved"},
        {"EBX, ESI and EDI", threeOfFive,
         "EBX not preserved, ESI not preserved, EDI not preserved"},
        {"direction flag", flags, "direction flag left set"},
        {"nothing", sound, "Register contract broken"},
    };
    for (const TCase& c : cases) {
        char text[128];
        ASSERT_TRUE(DescribeCheckedCallTrap(c.Registers, text, sizeof text)) << c.Damage;
        EXPECT_STREQ(text, c.Expected) << c.Damage;
    }
    // The state trap: EDX holds the region's control word (high half) and MXCSR bits, with
    // the flags of being inside a region and of SSE in bits 1 and 0; ECX what was left.
    TTrapRegisters state = sound, mxcsrOnly = sound;
    state.Eip = static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(static_cast<const void*>(CheckedCallStateTrap)));
    state.Edx = (0x037Fu << 16) | 0x1F80u | 3;
    state.Ecx = (0x0F7Fu << 16) | 0x0000u | 3;
    mxcsrOnly.Eip = state.Eip;
    mxcsrOnly.Edx = (0x037Fu << 16) | 0x1F80u | 3;
    mxcsrOnly.Ecx = (0x037Fu << 16) | 0x9F80u | 3; // flush to zero switched on
    const TCase stateCases[] = {
        {"both", state,
         "x87 control word changed from 037F to 0F7F, MXCSR changed from 1F80 to 0000"},
        {"MXCSR", mxcsrOnly, "MXCSR changed from 1F80 to 9F80"},
    };
    for (const TCase& c : stateCases) {
        char text[128];
        ASSERT_TRUE(DescribeCheckedCallTrap(c.Registers, text, sizeof text)) << c.Damage;
        EXPECT_STREQ(text, c.Expected) << c.Damage;
    }
    TTrapRegisters elsewhere = sound;
    elsewhere.Eip = trap + 2;
    char text[128];
    EXPECT_FALSE(DescribeCheckedCallTrap(elsewhere, text, sizeof text));
    char small[10];
    ASSERT_TRUE(DescribeCheckedCallTrap(ebxAndEsi, small, sizeof small));
    EXPECT_STREQ(small, "EBX not p");
}

} // namespace

namespace {

// Only the control bits count: a routine whose arithmetic sets a sticky exception flag keeps
// the contract.
TEST(DescribeFloatControlChange, IgnoresTheStickyExceptionFlags) {
    char text[128];
    DescribeFloatControlChange(0x037F, 0x037F, 0x1F80, 0x1FBF, text, sizeof text);
    EXPECT_STREQ(text, "");
    DescribeFloatControlChange(0x037F, 0x027F, 0x1F80, 0x1F80, text, sizeof text);
    EXPECT_STREQ(text, "x87 control word changed from 037F to 027F");
}

} // namespace
