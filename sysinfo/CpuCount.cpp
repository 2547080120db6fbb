// Logical processors, cores per package and logical processors per core.
#include "sysinfo/SystemInfoProbes.h"

#include <algorithm>

namespace {

constexpr std::uint32_t HyperThreadingBit = 1u << 28; // EDX of leaf 1

void StartCount(TCpuCount& CpuCount) {
    CpuCount.Log = static_cast<std::uint32_t>(SysInfo::CurrentProcessorSet().Processors().size());
    CpuCount.LogPerCore = 1;
    CpuCount.CorePerPhys = 1;
}

// A package that reports more logical processors than cores may still have hyper-threading
// switched off; only the APIC identifiers tell.
void SettleLogPerCore(TCpuCount& CpuCount, std::uint32_t LogPerPackage) {
    CpuCount.LogPerCore = std::max<std::uint32_t>(LogPerPackage / CpuCount.CorePerPhys, 1);
    if (CpuCount.LogPerCore > 1 && !CheckHTEnabled(CpuCount))
        CpuCount.LogPerCore = 1;
}

} // namespace

void CountCPUsIntel(TCpuCount& CpuCount) {
    StartCount(CpuCount);
    TCpuIdRecord r;
    CpuId(0, r);
    const std::uint32_t infoCount = r.EAX;
    if (infoCount >= 4) {
        CpuId(4, r);
        CpuCount.CorePerPhys = (r.EAX >> 26) + 1;
    }
    if (infoCount == 0)
        return;
    CpuId(1, r);
    if ((r.EDX & HyperThreadingBit) == 0)
        return;
    const std::uint32_t logPerPkg = (r.EBX >> 16) & 0xFF;
    if (logPerPkg == 0) {
        CpuCount.LogPerCore = 1;
        return;
    }
    SettleLogPerCore(CpuCount, logPerPkg);
}

void CountCPUsAMD(TCpuCount& CpuCount) {
    StartCount(CpuCount);
    TCpuIdRecord r;
    CpuId(0, r);
    if (r.EAX == 0)
        return;
    CpuId(1, r);
    if ((r.EDX & HyperThreadingBit) == 0)
        return;
    const std::uint32_t logPerPhys = (r.EBX >> 16) & 0xFF;
    if (logPerPhys == 0)
        return;
    CpuId(0x80000000, r);
    if (r.EAX < 0x80000008)
        return;
    CpuId(0x80000008, r);
    CpuCount.CorePerPhys = (r.ECX & 0xFF) + 1;
    SettleLogPerCore(CpuCount, logPerPhys);
}
