// Classification of the processor into a code target, and the CPU tag built from it.
#include "sysinfo/CpuIdentification.h"

#include <cstdio>

namespace {

// The first match wins, so the richest instruction set is tested first. The SSE levels do not ask
// for CMOV or MMX.
TTarnwickTarget GenericTarget(TInstructionSupport I) {
    if (I.Contains(isSSE2))
        return twtBlendedSSE2;
    if (I.Contains(isSSE))
        return twtBlendedSSE;
    if (I.Contains(isFPU) && I.Contains(isCMOV) && I.Contains(isMMX))
        return twtBlendedMMX;
    if (I.Contains(isFPU) && I.Contains(isCMOV))
        return twtBlendedIA32;
    return twtRTLReplacement;
}

} // namespace

TTarnwickTarget GetTarnwickTarget(const TCPU& Cpu) {
    TTarnwickTarget target = GenericTarget(Cpu.InstructionSupport);
    // Vendor rules override the generic choice; Intel models not named here keep it, such as
    // family 15 model 4.
    if (Cpu.Vendor == cvIntel && Cpu.EffFamily == 6) {
        if (Cpu.EffModel == PMDothanEffModel)
            target = twtPMD;
        else if (Cpu.EffModel == PMYonahEffModel)
            target = twtPMY;
    } else if (Cpu.Vendor == cvIntel && Cpu.EffFamily == 15) {
        if (Cpu.EffModel <= 2)
            target = twtP4N;
        else if (Cpu.EffModel == 6)
            target = twtP4R;
    } else if (Cpu.Vendor == cvAMD && Cpu.EffFamily == 15) {
        // The basic model leaves out the extended part: effective models 35 (2 * 16 + 3) and 43 (2
        // * 16 + 11) both pass.
        const bool dualCoreModel = Cpu.EffModelBasic == 3 || Cpu.EffModelBasic == 11;
        target =
            dualCoreModel && Cpu.InstructionSupport.Contains(isSSE3) ? twtAmd64_SSE3 : twtAmd64;
    }
    return target;
}

std::string CpuString(const TCPU& Cpu, TTarnwickTarget Target) {
    // Relies on the enum order: targets from twtPMD on are named alone, while earlier ones gain
    // vendor, family and model, ending for example in _F15_M4.
    if (Target >= twtPMD)
        return TarnwickTargetStr[Target];
    char tag[300];
    std::snprintf(tag, sizeof tag, "%s_%s_F%d_M%d", TarnwickTargetStr[Target],
                  VendorStr[Cpu.Vendor], Cpu.EffFamily, Cpu.EffModel);
    return tag;
}
