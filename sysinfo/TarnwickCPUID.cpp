#include "sysinfo/TarnwickCPUID.h"

#include "sysinfo/CpuIdentification.h"

const char* const VendorStr[cvSiS + 1] = {
    "Unknown", "AMD", "Centaur (VIA)",          "Cyrix", "Intel", "Transmeta", "NexGen",
    "Rise",    "UMC", "National Semiconductor", "SiS",
};

const char* const TarnwickTargetStr[twtAmd64_SSE3 + 1] = {
    "RTLReplacement", "Blended_IA32", "Blended_MMX", "Blended_SSE", "Blended_SSE2", "Dothan",
    "Yonah",          "Northwood",    "Presler",     "AMD_64",      "AMD_64X2",
};

// Constant-initialised, so that no dynamic initialiser can run after the identification
// below and wipe what it found.
constinit TCPU CPU{};
constinit TTarnwickTarget TarnwickTarget = twtRTLReplacement;

std::string CpuString() {
    return CpuString(CPU, TarnwickTarget);
}

namespace {

// Runs ahead of every ordinary static initialiser of the program, so no module that reads CPU
// or TarnwickTarget while it starts can see them unfilled. Allocates nothing from the C++
// heap unless the SSE probe faults.
__attribute__((constructor(101))) void IdentifyProcessor() {
    GetCPUInfo(SysInfo::MachineCpuIdSource(), CPU);
    TarnwickTarget = GetTarnwickTarget(CPU);
}

} // namespace
