// Runs identification and classification on a recorded processor.
#pragma once

#include "sysinfo/CpuIdentification.h"
#include "tests/sysinfo/RecordedCpuId.h"

#include <string>

// The three results of one run, kept together so that a test can check the record, the target
// chosen from it and the text built from both.
struct TIdentified {
    TCPU Cpu;
    TTarnwickTarget Target;
    std::string Tag;
};

// The steps depend on each other: the target is chosen from the filled record, and the tag needs
// both. Source is taken by reference, so afterwards the caller can read counts such as SseProbes
// from it.
inline TIdentified Identify(SysInfo::TCpuIdSource& Source) {
    TIdentified result;
    GetCPUInfo(Source, result.Cpu);
    result.Target = GetTarnwickTarget(result.Cpu);
    result.Tag = CpuString(result.Cpu, result.Target);
    return result;
}

// The members of an instruction-support set as blank-separated names, in enumeration order.
inline std::string InstructionNames(TInstructionSupport Set) {
    // Indexed by the enumerator's value, so the order here and the bound of 16 below must follow
    // TInstructions.
    static const char* const names[] = {"FPU",  "TSC",   "CX8",     "SEP",  "CMOV",    "MMX",
                                        "FXSR", "SSE",   "SSE2",    "SSE3", "MONITOR", "CX16",
                                        "X64",  "ExMMX", "Ex3DNow", "3DNow"};
    std::string text;
    for (int i = 0; i < 16; ++i)
        if (Set.Contains(static_cast<TInstructions>(i))) {
            if (!text.empty())
                text += ' ';
            text += names[i];
        }
    return text;
}

// Feature bits of CPUID leaf 1.
namespace Edx {
constexpr std::uint32_t FPU = 1u << 0, TSC = 1u << 4, CX8 = 1u << 8, SEP = 1u << 11,
                        CMOV = 1u << 15, MMX = 1u << 23, FXSR = 1u << 24, SSE = 1u << 25,
                        SSE2 = 1u << 26, HTT = 1u << 28;
}
namespace Ecx {
// Kept apart from Edx because the same position means something else in each register: bit 0 is
// FPU there and SSE3 here.
constexpr std::uint32_t SSE3 = 1u << 0, MON = 1u << 3, CX16 = 1u << 13;
}
