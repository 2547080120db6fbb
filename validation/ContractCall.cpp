#include "ContractCall.h"

#include <cstring>

namespace {

// Appends Part to the zero-terminated Text without passing Size (no library call that a signal
// handler may not make).
void Append(char* Text, std::size_t Size, const char* Part) {
    std::size_t length = std::strlen(Text);
    while (*Part != 0 && length + 1 < Size)
        Text[length++] = *Part++;
    Text[length] = 0;
}

} // namespace

extern "C" std::uint32_t* ContractCallFrameSlot() {
    static thread_local std::uint32_t Slot;
    return &Slot;
}

bool DescribeCheckedCallTrap(const TTrapRegisters& Registers, char* Text, std::size_t Size) {
    if (Registers.Eip != reinterpret_cast<std::uintptr_t>(CheckedCallTrap) || Size == 0)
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
                Append(Text, Size, ", ");
            Append(Text, Size, Names[i]);
            Append(Text, Size, " not preserved");
        }
    if (Registers.Eflags & 0x400) {
        if (Text[0] != 0)
            Append(Text, Size, ", ");
        Append(Text, Size, "direction flag left set");
    }
    if (Text[0] == 0)
        Append(Text, Size, "Register contract broken");
    return true;
}
