// Processor identification and code target.
//
// The processor is identified once while the program starts (before main), by CPUID; the
// results stay in CPU and TarnwickTarget for the whole run and are read-only for everyone else.
#pragma once

#include "sysinfo/EnumSet.h"

#include <cstdint>
#include <string>

enum TVendor : std::uint8_t {
    cvUnknown,
    cvAMD,
    cvCentaur,
    cvCyrix,
    cvIntel,
    cvTransmeta,
    cvNexGen,
    cvRise,
    cvUMC,
    cvNSC,
    cvSiS
};

// Eight members a row, as the register bits go.
// clang-format off

// Members 0 to 31 are the bits of EDX of CPUID leaf 1, members 32 to 63 the bits of its ECX.
enum TCpuFeatures : std::uint8_t {
    cfFPU, cfVME, cfDE, cfPSE, cfTSC, cfMSR, cfPAE, cfMCE,
    cfCX8, cfAPIC, cf_d10, cfSEP, cfMTRR, cfPGE, cfMCA, cfCMOV,
    cfPAT, cfPSE36, cfPSN, cfCLFSH, cf_d20, cfDS, cfACPI, cfMMX,
    cfFXSR, cfSSE, cfSSE2, cfSS, cfHTT, cfTM, cfIA_64, cfPBE,
    cfSSE3, cf_c1, cf_c2, cfMON, cfDS_CPL, cf_c5, cf_c6, cfEIST,
    cfTM2, cf_c9, cfCID, cf_c11, cf_c12, cfCX16, cfxTPR, cf_c15,
    cf_c16, cf_c17, cf_c18, cf_c19, cf_c20, cf_c21, cf_c22, cf_c23,
    cf_c24, cf_c25, cf_c26, cf_c27, cf_c28, cf_c29, cf_c30, cf_c31
};
using TCpuFeatureSet = TEnumSet<TCpuFeatures, std::uint64_t>;

// Member n is bit n of EDX of CPUID leaf 0x80000001.
enum TCpuExtendedFeatures : std::uint8_t {
    cefFPU, cefVME, cefDE, cefPSE, cefTSC, cefMSR, cefPAE, cefMCE,
    cefCX8, cefAPIC, cef_10, cefSEP, cefMTRR, cefPGE, cefMCA, cefCMOV,
    cefPAT, cefPSE36, cef_18, ceMPC, ceNX, cef_21, cefExMMX, cefMMX,
    cefFXSR, cef_25, cef_26, cef_27, cef_28, cefLM, cefEx3DNow, cef3DNow
};
using TCpuExtendedFeatureSet = TEnumSet<TCpuExtendedFeatures, std::uint32_t>;

// The instruction-set extensions the processor offers and the system lets us use; this, not
// the raw feature bits, is what classification and the texts look at.
enum TInstructions : std::uint8_t {
    isFPU, isTSC, isCX8, isSEP, isCMOV, isMMX, isFXSR, isSSE,
    isSSE2, isSSE3, isMONITOR, isCX16, isX64, isExMMX, isEx3DNow, is3DNow
};
using TInstructionSupport = TEnumSet<TInstructions, std::uint16_t>;

// clang-format on

struct TCPU {
    TVendor Vendor;
    std::uint32_t Signature;       // EAX of CPUID leaf 1
    std::uint8_t EffFamily;        // base family, plus the extended family for base family 15
    std::uint8_t EffModel;         // base model, extended model prefixed for base family 15
    std::uint8_t EffModelBasic;    // base model alone
    std::uint16_t CodeL1CacheSize; // kilobytes, as are the other cache sizes
    std::uint16_t DataL1CacheSize;
    std::uint16_t L2CacheSize;
    std::uint16_t L3CacheSize;
    TInstructionSupport InstructionSupport;
};

// Ordinals 0 to 4 are chosen by instruction support alone, 5 to 10 name a processor.
enum TTarnwickTarget : std::uint8_t {
    twtRTLReplacement,
    twtBlendedIA32,
    twtBlendedMMX,
    twtBlendedSSE,
    twtBlendedSSE2,
    twtPMD,
    twtPMY,
    twtP4N,
    twtP4R,
    twtAmd64,
    twtAmd64_SSE3
};

constexpr std::uint32_t IntelLowestSEPSupportSignature = 0x633;
constexpr std::uint32_t K7DuronA0Signature = 0x630;
constexpr std::uint8_t C3Samuel2EffModel = 7;
constexpr std::uint8_t C3EzraEffModel = 8;
constexpr std::uint8_t PMDothanEffModel = 0x0D;
constexpr std::uint8_t PMYonahEffModel = 0x0E;

extern const char* const VendorStr[cvSiS + 1];
extern const char* const TarnwickTargetStr[twtAmd64_SSE3 + 1];

extern TCPU CPU;
extern TTarnwickTarget TarnwickTarget;

// The CPU tag of the result file names: the target's name alone for a processor-specific
// target, else "%s_%s_F%d_M%d" of target name, vendor name, EffFamily and EffModel.
std::string CpuString();
