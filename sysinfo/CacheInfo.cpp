// Cache sizes from the descriptors of CPUID leaf 2 and from the extended leaves.
#include "sysinfo/CpuIdentification.h"

namespace {

void ApplyDescriptor(std::uint8_t Descriptor, TCPU& Cpu) {
    const bool cyrixLike = Cpu.Vendor == cvCyrix || Cpu.Vendor == cvNSC;
    switch (Descriptor) {
    case 0x06:
        Cpu.CodeL1CacheSize = 8;
        break;
    case 0x08:
        Cpu.CodeL1CacheSize = 16;
        break;
    case 0x0A:
        Cpu.DataL1CacheSize = 8;
        break;
    case 0x0C:
        Cpu.DataL1CacheSize = 16;
        break;
    case 0x22:
        Cpu.L3CacheSize = 512;
        break;
    case 0x23:
        Cpu.L3CacheSize = 1024;
        break;
    case 0x25:
        Cpu.L3CacheSize = 2048;
        break;
    case 0x29:
        Cpu.L3CacheSize = 4096;
        break;
    case 0x2C:
        Cpu.DataL1CacheSize = 32;
        break;
    case 0x30:
        Cpu.CodeL1CacheSize = 32;
        break;
    case 0x39:
    case 0x3B:
    case 0x41:
    case 0x79:
        Cpu.L2CacheSize = 128;
        break;
    case 0x3C:
    case 0x42:
    case 0x7A:
    case 0x82:
        Cpu.L2CacheSize = 256;
        break;
    case 0x43:
    case 0x7B:
    case 0x7F:
    case 0x83:
    case 0x86:
        Cpu.L2CacheSize = 512;
        break;
    case 0x44:
    case 0x78:
    case 0x7C:
    case 0x84:
    case 0x87:
        Cpu.L2CacheSize = 1024;
        break;
    case 0x45:
    case 0x7D:
    case 0x85:
        Cpu.L2CacheSize = 2048;
        break;
    case 0x40:
        // "No third-level cache" counts only once a second-level cache has been seen.
        if (Cpu.L2CacheSize != 0)
            Cpu.L3CacheSize = 0;
        break;
    case 0x60:
    case 0x67:
        Cpu.DataL1CacheSize = 16;
        break;
    case 0x66:
        Cpu.DataL1CacheSize = 8;
        break;
    case 0x68:
        Cpu.DataL1CacheSize = 32;
        break;
    case 0x70:
        // On Cyrix and NSC processors 0x70 describes a TLB, not a trace cache.
        if (!cyrixLike)
            Cpu.CodeL1CacheSize = 12;
        break;
    case 0x71:
        Cpu.CodeL1CacheSize = 16;
        break;
    case 0x72:
        Cpu.CodeL1CacheSize = 32;
        break;
    case 0x80:
        if (cyrixLike) {
            Cpu.CodeL1CacheSize = 8;
            Cpu.DataL1CacheSize = 8;
        }
        break;
    default:
        break;
    }
}

std::uint8_t Byte(std::uint32_t Value, unsigned Index) {
    return static_cast<std::uint8_t>(Value >> (8 * Index));
}

} // namespace

void GetProcessorCacheInfo(SysInfo::TCpuIdSource& Source, TCPU& Cpu) {
    TRegisters r;
    GetCPUID(Source, 2, r);
    const unsigned queryCount = Byte(r.EAX, 0);
    for (unsigned i = 1; i <= queryCount; ++i) {
        const std::uint32_t registers[4] = {r.EAX, r.EBX, r.ECX, r.EDX};
        // Byte 0, the count, is skipped; bit 31 of the registers is not looked at.
        for (unsigned b = 1; b < 16; ++b)
            ApplyDescriptor(Byte(registers[b / 4], b % 4), Cpu);
        if (i < queryCount)
            GetCPUID(Source, 2, r);
    }
}

void GetExtendedProcessorCacheInfo(SysInfo::TCpuIdSource& Source, TCPU& Cpu) {
    TRegisters r;
    GetCPUID(Source, 0x80000005, r);
    if (Cpu.Vendor != cvCyrix && Cpu.Vendor != cvIntel) {
        Cpu.CodeL1CacheSize = static_cast<std::uint16_t>(r.EDX >> 24);
        Cpu.DataL1CacheSize = static_cast<std::uint16_t>(r.ECX >> 24);
    }
    GetCPUID(Source, 0x80000006, r);
    if (Cpu.Vendor == cvAMD && (Cpu.Signature & 0xFFF) == K7DuronA0Signature) {
        // The first Duron stepping reports its second-level cache wrongly.
        Cpu.L2CacheSize = 64;
    } else if (Cpu.Vendor == cvCentaur && Cpu.EffFamily == 6 &&
               (Cpu.EffModel == C3Samuel2EffModel || Cpu.EffModel == C3EzraEffModel)) {
        // These C3 models give the size in the top byte only.
        Cpu.L2CacheSize = static_cast<std::uint16_t>(r.ECX >> 24);
    } else {
        Cpu.L2CacheSize = static_cast<std::uint16_t>(r.ECX >> 16);
    }
}
