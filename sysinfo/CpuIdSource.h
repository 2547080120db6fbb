// The one place processor identification and the CPU texts get their answers from the
// processor: CPUID, the EFLAGS identification bit, the x87 and SSE probes and the time-stamp
// counter. Tests replace it with recorded register values, so that every table and rule can be
// checked for processors this machine is not.
#pragma once

#include <cstdint>

struct TRegisters {
    std::uint32_t EAX, EBX, ECX, EDX;
};

namespace SysInfo {

class TCpuIdSource {
public:
    virtual ~TCpuIdSource() = default;
    // Whether the EFLAGS identification bit (bit 21) can be flipped, that is CPUID exists.
    virtual bool CpuIdPresent() = 0;
    // The x87 probe: FNINIT, then a status word of 0 and a control word (masked 0x103F) of 0x3F.
    virtual bool FpuPresent() = 0;
    // CPUID with EAX = Leaf and ECX = SubLeaf. Must be safe to call from several threads.
    virtual TRegisters Query(std::uint32_t Leaf, std::uint32_t SubLeaf) = 0;
    // Executes one SSE instruction on XMM0; raises an exception when the system refuses it.
    virtual void ExecuteSseInstruction() = 0;
    virtual std::uint64_t ReadTimeStampCounter() = 0;
};

// The source in use: the machine's own processor unless a test has put another in place.
TCpuIdSource& CurrentCpuIdSource();
TCpuIdSource& MachineCpuIdSource();

// Puts Source in place (nullptr restores the machine) and returns the one it replaces.
TCpuIdSource* ReplaceCpuIdSource(TCpuIdSource* Source);

} // namespace SysInfo
