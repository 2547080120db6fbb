// The register-checking call of a candidate: ContractCall plants sentinels in the registers a
// candidate must preserve, calls it with the register convention and records the machine state
// it returns with.
#pragma once

#include "StrCopyContract.h"

#include <cstdint>

struct TMachineState {
    std::uint32_t Ebx, Esi, Edi, Ebp, Esp, EspExpected, Eflags;
    std::uint16_t FpuEnv[14]; // fnstenv image: control, status, tag word at index 4
    char* Result;
};
static_assert(sizeof(TMachineState) == 60);

extern "C" char* ContractCall(TStrCopyFunction Routine, char* Dest, const char* Source,
                              TMachineState* State);
