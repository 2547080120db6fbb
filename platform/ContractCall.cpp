#include "platform/ContractCall.h"
#include "platform/SignalSafeText.h"

#include <cstdint>
#include <cstring>

namespace {

// Appends Value as Digits upper-case hexadecimal digits.
void AppendHex(char* Text, std::size_t Size, std::uint32_t Value, int Digits) {
    char part[9];
    for (int i = 0; i < Digits; ++i)
        part[i] = "0123456789ABCDEF"[(Value >> (4 * (Digits - 1 - i))) & 15];
    part[Digits] = 0;
    AppendSignalSafe(Text, Size, part);
}

// "NAME changed from BEFORE to AFTER", the values as four hexadecimal digits.
void AppendChange(char* Text, std::size_t Size, const char* Name, std::uint32_t Before,
                  std::uint32_t After) {
    if (Text[0] != 0)
        AppendSignalSafe(Text, Size, ", ");
    AppendSignalSafe(Text, Size, Name);
    AppendSignalSafe(Text, Size, " changed from ");
    AppendHex(Text, Size, Before, 4);
    AppendSignalSafe(Text, Size, " to ");
    AppendHex(Text, Size, After, 4);
}

} // namespace

extern "C" std::uint32_t* ContractCallFrameSlot() {
    static thread_local std::uint32_t Slot;
    return &Slot;
}

void DescribeFloatControlChange(std::uint16_t ControlWordBefore, std::uint16_t ControlWordAfter,
                                std::uint32_t MxcsrBefore, std::uint32_t MxcsrAfter, char* Text,
                                std::size_t Size) {
    if (Size == 0)
        return;
    Text[0] = 0;
    if (ControlWordBefore != ControlWordAfter)
        AppendChange(Text, Size, "x87 control word", ControlWordBefore, ControlWordAfter);
    // The sticky exception flags are no part of the contract, so they are not shown either.
    if (((MxcsrBefore ^ MxcsrAfter) & MxcsrControlBits) != 0)
        AppendChange(Text, Size, "MXCSR", MxcsrBefore & MxcsrControlBits,
                     MxcsrAfter & MxcsrControlBits);
}

bool DescribeCheckedCallTrap(const TTrapRegisters& Registers, char* Text, std::size_t Size) {
    if (Size == 0)
        return false;
    if (Registers.Eip == reinterpret_cast<std::uintptr_t>(CheckedCallStateTrap)) {
        // EDX: the region's control word (high half) and MXCSR bits; ECX: what was left.
        DescribeFloatControlChange(static_cast<std::uint16_t>(Registers.Edx >> 16),
                                   static_cast<std::uint16_t>(Registers.Ecx >> 16),
                                   Registers.Edx & MxcsrControlBits,
                                   Registers.Ecx & MxcsrControlBits, Text, Size);
        if (Text[0] == 0)
            AppendSignalSafe(Text, Size, "Register contract broken");
        return true;
    }
    if (Registers.Eip != reinterpret_cast<std::uintptr_t>(CheckedCallTrap))
        return false;
    // Where each register says the frame is; a value that at least three of the five agree on
    // is the frame, and whoever disagrees was damaged. With no such majority ESP counts.
    const std::uint32_t frame[5] = {
        Registers.Ebx ^ CHECKED_CALL_EBX_KEY, Registers.Esi ^ CHECKED_CALL_ESI_KEY,
        Registers.Edi ^ CHECKED_CALL_EDI_KEY, Registers.Ebp ^ CHECKED_CALL_EBP_KEY, Registers.Esp};
    static const char* const Names[5] = {"EBX", "ESI", "EDI", "EBP", "ESP"};
    std::uint32_t expected = Registers.Esp;
    for (std::uint32_t candidate : frame) {
        int votes = 0;
        for (std::uint32_t other : frame)
            votes += other == candidate;
        if (votes >= 3) {
            expected = candidate;
            break;
        }
    }
    Text[0] = 0;
    for (int i = 0; i < 5; ++i)
        if (frame[i] != expected) {
            if (Text[0] != 0)
                AppendSignalSafe(Text, Size, ", ");
            AppendSignalSafe(Text, Size, Names[i]);
            AppendSignalSafe(Text, Size, " not preserved");
        }
    if (Registers.Eflags & 0x400) {
        if (Text[0] != 0)
            AppendSignalSafe(Text, Size, ", ");
        AppendSignalSafe(Text, Size, "direction flag left set");
    }
    if (Text[0] == 0)
        AppendSignalSafe(Text, Size, "Register contract broken");
    return true;
}
