#include "sysinfo/CpuIdentification.h"

#include "platform/FaultGuard.h"

#include <cstring>
#include <string_view>

namespace {

// The identification text of CPUID leaf 0, per vendor; cvUnknown matches nothing.
constexpr std::string_view VendorIDString[cvSiS + 1] = {
    "",
    "AuthenticAMD",
    "CentaurHauls",
    "CyrixInstead",
    "GenuineIntel",
    "GenuineTMx86",
    "NexGenDriven",
    "RiseRiseRise",
    "UMC UMC UMC ",
    "Geode by NSC",
    "SiS SiS SiS ",
};

constexpr std::uint32_t SepSignatureMask = 0x0FFFCFFF;

constexpr std::uint32_t Bits(std::uint32_t Value, unsigned Low, unsigned Count) {
    return (Value >> Low) & ((std::uint32_t(1) << Count) - 1);
}

} // namespace

void GetCPUID(SysInfo::TCpuIdSource& Source, std::uint32_t Param, TRegisters& Registers) {
    Registers = Source.Query(Param, 0);
}

bool IsCPUID_Available(SysInfo::TCpuIdSource& Source) {
    return Source.CpuIdPresent();
}

bool IsFPU_Available(SysInfo::TCpuIdSource& Source) {
    return Source.FpuPresent();
}

void GetCPUVendor(SysInfo::TCpuIdSource& Source, TCPU& Cpu) {
    TRegisters r;
    GetCPUID(Source, 0, r);
    char text[12];
    std::memcpy(text + 0, &r.EBX, 4);
    std::memcpy(text + 4, &r.EDX, 4);
    std::memcpy(text + 8, &r.ECX, 4);
    const std::string_view id(text, sizeof text);
    Cpu.Vendor = cvUnknown;
    for (int v = cvSiS; v > cvUnknown; --v) {
        if (VendorIDString[v] == id) {
            Cpu.Vendor = static_cast<TVendor>(v);
            break;
        }
    }
}

void GetCPUFeatures(SysInfo::TCpuIdSource& Source, TCPU& Cpu) {
    TRegisters r;
    GetCPUID(Source, 1, r);
    Cpu.Signature = r.EAX;
    Cpu.EffFamily = static_cast<std::uint8_t>(Bits(r.EAX, 8, 4));
    Cpu.EffModel = Cpu.EffModelBasic = static_cast<std::uint8_t>(Bits(r.EAX, 4, 4));
    if (Cpu.EffFamily == 15) {
        // The extended fields count only for base family 15; a family-6 processor with an
        // extended model keeps its base model.
        Cpu.EffFamily = static_cast<std::uint8_t>(Cpu.EffFamily + Bits(r.EAX, 20, 8));
        Cpu.EffModel = static_cast<std::uint8_t>(Cpu.EffModel + Bits(r.EAX, 16, 4) * 16);
    }
    const auto features =
        TCpuFeatureSet::FromBits(r.EDX | (static_cast<std::uint64_t>(r.ECX) << 32));
    TInstructionSupport& is = Cpu.InstructionSupport;
    if (features.Contains(cfFPU))
        is.Include(isFPU);
    if (features.Contains(cfTSC))
        is.Include(isTSC);
    if (features.Contains(cfCX8))
        is.Include(isCX8);
    if (features.Contains(cfSEP)) {
        is.Include(isSEP);
        // Early Pentium Pro steppings report SEP without supporting it. Neither the processor
        // type (bits 12 and 13, set for OverDrive and dual processors) nor the reserved top
        // nibble takes part in that comparison.
        if (Cpu.Vendor == cvIntel &&
            (Cpu.Signature & SepSignatureMask) < IntelLowestSEPSupportSignature)
            is.Exclude(isSEP);
    }
    if (features.Contains(cfCMOV))
        is.Include(isCMOV);
    if (features.Contains(cfFXSR))
        is.Include(isFXSR);
    if (features.Contains(cfMMX))
        is.Include(isMMX);
    if (features.Contains(cfSSE))
        is.Include(isSSE);
    if (features.Contains(cfSSE2))
        is.Include(isSSE2);
    if (features.Contains(cfSSE3))
        is.Include(isSSE3);
    if (features.Contains(cfMON) && Cpu.Vendor == cvIntel)
        is.Include(isMONITOR);
    if (features.Contains(cfCX16))
        is.Include(isCX16);
}

void GetCPUExtendedFeatures(SysInfo::TCpuIdSource& Source, TCPU& Cpu) {
    TRegisters r;
    GetCPUID(Source, 0x80000001, r);
    const auto features = TCpuExtendedFeatureSet::FromBits(r.EDX);
    TInstructionSupport& is = Cpu.InstructionSupport;
    if (features.Contains(cefLM))
        is.Include(isX64);
    if (features.Contains(cefExMMX))
        is.Include(isExMMX);
    if (features.Contains(cefEx3DNow))
        is.Include(isEx3DNow);
    if (features.Contains(cef3DNow))
        is.Include(is3DNow);
}

void VerifyOSSupportForXMMRegisters(SysInfo::TCpuIdSource& Source, TCPU& Cpu) {
    try {
        Source.ExecuteSseInstruction();
    } catch (...) {
        Cpu.InstructionSupport.Exclude(isSSE);
        Cpu.InstructionSupport.Exclude(isSSE2);
        Cpu.InstructionSupport.Exclude(isSSE3);
    }
}

void GetCPUInfo(SysInfo::TCpuIdSource& Source, TCPU& Cpu) {
    Cpu = TCPU{};
    try {
        // Under the fault guard, so that an instruction the system refuses (CPUID with CPUID
        // faulting on) arrives as an exception here rather than ending the program; the steps
        // write into Cpu as they go, so what was found before the fault stays.
        GuardProcessorFaults([&] {
            if (!IsCPUID_Available(Source)) {
                if (IsFPU_Available(Source))
                    Cpu.InstructionSupport.Include(isFPU);
                return;
            }
            TRegisters r;
            GetCPUID(Source, 0, r);
            const std::uint32_t maxCpuId = r.EAX;
            GetCPUVendor(Source, Cpu);
            if (maxCpuId >= 1)
                GetCPUFeatures(Source, Cpu);
            if (maxCpuId >= 2)
                GetProcessorCacheInfo(Source, Cpu);
            GetCPUID(Source, 0x80000000, r);
            const std::uint32_t maxExCpuId = r.EAX;
            if (maxExCpuId >= 0x80000001)
                GetCPUExtendedFeatures(Source, Cpu);
            if (Cpu.InstructionSupport.Contains(isSSE))
                VerifyOSSupportForXMMRegisters(Source, Cpu);
            if (maxExCpuId >= 0x80000006)
                GetExtendedProcessorCacheInfo(Source, Cpu);
        });
    } catch (...) {
        // Identification is best effort: what was found so far stays, the rest stays zero.
    }
}
