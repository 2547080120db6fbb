// Calling a candidate with its register contract checked.
//
// ContractCall records the machine state a routine returns with, for reports that list what it
// broke. CheckedCall is how the validation suite and the benchmark's contract check call a
// candidate: it hands EBX, ESI, EDI and EBP over as sentinels, calls, and checks them, ESP and the
// direction flag afterwards. A routine that broke the contract makes CheckedCall stop at a trap
// instruction; the fault guard turns that into EProcessorFault naming what was broken ("EBX not
// preserved", "direction flag left set") and its jump puts the caller's own registers back, so
// the caller never runs with a register the candidate damaged. CheckedCall must therefore run
// inside GuardProcessorFaults.
//
// This header is also read by the assembler (ContractCall.S) for the sentinel keys.
#pragma once

// The sentinels are the call's stack pointer XOR these keys. Whichever registers come back
// changed, the others still agree on where the frame was, which tells a damaged ESP from a
// damaged EBP.
#define CHECKED_CALL_EBX_KEY 0xB0B1B2B3
#define CHECKED_CALL_ESI_KEY 0x5A5B5C5D
#define CHECKED_CALL_EDI_KEY 0xD0D1D2D3
#define CHECKED_CALL_EBP_KEY 0xEBEAE9E8

#ifndef __ASSEMBLER__

#include "StrCopyContract.h"

#include <cstddef>
#include <cstdint>

struct TMachineState {
    std::uint32_t Ebx, Esi, Edi, Ebp, Esp, EspExpected, Eflags;
    std::uint16_t FpuEnv[14]; // fnstenv image: control, status, tag word at index 4
    char* Result;
};
static_assert(sizeof(TMachineState) == 60);

extern "C" char* ContractCall(TStrCopyFunction Routine, char* Dest, const char* Source,
                              TMachineState* State);

// For ContractCall: this thread's slot for the stack pointer the routine must return with.
// Hidden, so that ContractCall calls it directly (not through the PLT, which needs EBX).
extern "C" __attribute__((visibility("hidden"))) std::uint32_t* ContractCallFrameSlot();

// Routine(Dest, Source) with the contract checked; returns what Routine returned.
extern "C" __attribute__((regparm(3))) char* CheckedCall(char* Dest, const char* Source,
                                                         TStrCopyFunction Routine);

// The trap instruction inside CheckedCall at which a broken contract stops.
extern "C" const char CheckedCallTrap[];

// The current candidate, StrCopyFunction, called through CheckedCall.
inline char* CheckedStrCopy(char* Dest, const char* Source) {
    return CheckedCall(Dest, Source, StrCopyFunction);
}

// The registers at a trap, as the fault handler found them.
struct TTrapRegisters {
    std::uint32_t Eip, Ebx, Esi, Edi, Ebp, Esp, Eflags;
};

// For the fault handler: when the trap is CheckedCall's, writes what the candidate broke into
// Text (zero-terminated, at most Size bytes) and returns true. Async-signal-safe.
bool DescribeCheckedCallTrap(const TTrapRegisters& Registers, char* Text, std::size_t Size);

#endif
