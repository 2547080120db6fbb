// Calling a candidate with its register contract checked.
//
// ContractCall records the machine state a routine returns with, for reports that list what it
// broke, and gives the caller its own x87 control word and MXCSR back. CheckedCall is how the
// validation suite and the benchmark's contract check call a candidate: it hands EBX, ESI, EDI
// and EBP over as sentinels, calls, and checks them, ESP, the direction flag, and the x87
// control word and MXCSR against those the enclosing guarded region began with afterwards
// (a store of each: no system call). A routine that broke
// the contract makes CheckedCall stop at a trap instruction; the fault guard turns that into
// EProcessorFault naming what was broken ("EBX not preserved", "direction flag left set",
// "MXCSR changed from 1F80 to 0000") and its jump puts the caller's own registers and control
// words back, so the caller never runs with state the candidate damaged. CheckedCall must
// therefore run inside GuardProcessorFaults.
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

#include <cstddef>
#include <cstdint>

// The register convention the call checks: Dest in EAX, Source in EDX, the result in EAX. It is
// the candidates' TStrCopyFunction (CheckedStrCopy.h asserts that they are one type); spelled out
// here because this layer sits below the candidates.
typedef __attribute__((regparm(2))) char* (*TCheckedRoutine)(char* Dest, const char* Source);

struct TMachineState {
    std::uint32_t Ebx, Esi, Edi, Ebp, Esp, EspExpected, Eflags;
    std::uint16_t FpuEnv[14]; // fnstenv image after the call: control word, status, tag word at 4
    char* Result;
    std::uint32_t MxcsrBefore, MxcsrAfter; // 0 without SSE
    std::uint16_t ControlWordBefore, Unused;
    std::uint32_t Sse; // 1 when the processor has MXCSR
};
static_assert(sizeof(TMachineState) == 76);
static_assert(offsetof(TMachineState, FpuEnv) == 28 && offsetof(TMachineState, Result) == 56 &&
              offsetof(TMachineState, MxcsrBefore) == 60 &&
              offsetof(TMachineState, ControlWordBefore) == 68 &&
              offsetof(TMachineState, Sse) == 72);

// The bits of MXCSR that a routine must leave alone: exception masks, rounding, flush to zero,
// denormals are zero. The low six are sticky exception flags that any SSE arithmetic may set.
constexpr std::uint32_t MxcsrControlBits = 0xFFC0;

extern "C" char* ContractCall(TCheckedRoutine Routine, char* Dest, const char* Source,
                              TMachineState* State);

// For ContractCall: this thread's slot for the stack pointer the routine must return with.
// Hidden, so that ContractCall calls it directly (not through the PLT, which needs EBX).
extern "C" __attribute__((visibility("hidden"))) std::uint32_t* ContractCallFrameSlot();

// Routine(Dest, Source) with the contract checked; returns what Routine returned.
extern "C" __attribute__((regparm(3))) char* CheckedCall(char* Dest, const char* Source,
                                                         TCheckedRoutine Routine);

// The trap instructions inside CheckedCall at which a broken register contract, and a changed
// x87 control word or MXCSR, stop. At the state trap EDX holds the region's control word in its
// high half and MXCSR's control bits in its low, ECX what the routine left, packed alike.
extern "C" const char CheckedCallTrap[];
extern "C" const char CheckedCallStateTrap[];

// The registers at a trap, as the fault handler found them.
struct TTrapRegisters {
    std::uint32_t Eip, Ebx, Esi, Edi, Ebp, Esp, Eflags, Ecx, Edx;
};

// What changed of the x87 control word and of MXCSR's control bits, as "x87 control word changed
// from 037F to 0F7F, MXCSR changed from 1F80 to 0000" (four hexadecimal digits each, MXCSR's
// control bits only), into Text
// (zero-terminated, at most Size bytes); empty when neither changed. Async-signal-safe.
void DescribeFloatControlChange(std::uint16_t ControlWordBefore, std::uint16_t ControlWordAfter,
                                std::uint32_t MxcsrBefore, std::uint32_t MxcsrAfter, char* Text,
                                std::size_t Size);

// For the fault handler: when the trap is one of CheckedCall's, writes what the candidate broke
// into Text (zero-terminated, at most Size bytes) and returns true. Async-signal-safe.
bool DescribeCheckedCallTrap(const TTrapRegisters& Registers, char* Text, std::size_t Size);

#endif
