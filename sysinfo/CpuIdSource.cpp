/*
 * Answers processor queries with inline assembly for 32-bit x86. One stateless object, Machine,
 * does the work and is the default held by InUse; callers go through CurrentCpuIdSource, which
 * follows any replacement, while MachineCpuIdSource bypasses it.
 */
#include "sysinfo/CpuIdSource.h"
#include "sysinfo/Replaceable.h"

#include "platform/FaultGuard.h"

namespace SysInfo {
namespace {

constexpr std::uint32_t EflagsIdBit = 0x200000;

class TMachineCpuIdSource final : public TCpuIdSource {
public:
    bool CpuIdPresent() override {
        std::uint32_t before, after;
        // Flip the ID bit, read EFLAGS back, and restore the original flags.
        __asm__ volatile("pushfl\n\t"
                         "popl %0\n\t"
                         "movl %0, %1\n\t"
                         "xorl %2, %1\n\t"
                         "pushl %1\n\t"
                         "popfl\n\t"
                         "pushfl\n\t"
                         "popl %1\n\t"
                         "pushl %0\n\t"
                         "popfl"
                         : "=&r"(before), "=&r"(after)
                         : "i"(EflagsIdBit)
                         : "cc");
        // The XOR keeps only bits that differ between the two reads, so bit 21 is set here only if
        // the flip held.
        return ((before ^ after) & EflagsIdBit) != 0;
    }

    bool FpuPresent() override {
        // Starts non-zero because without an FPU nothing stores a status word, and the leftover
        // value then fails the test for 0.
        std::uint16_t status = 0x5A5A;
        std::uint16_t control = 0;
        __asm__ volatile("fninit\n\t"
                         "fnstsw %0"
                         : "+m"(status));
        if (status != 0)
            return false;
        __asm__ volatile("fnstcw %0" : "=m"(control));
        // FNINIT loads 0x037F, and 0x037F & 0x103F is 0x3F: the six exception masks set, bit 12
        // clear.
        return (control & 0x103F) == 0x3F;
    }

    TRegisters Query(std::uint32_t Leaf, std::uint32_t SubLeaf) override {
        TRegisters r;
        __asm__ volatile("cpuid"
                         : "=a"(r.EAX), "=b"(r.EBX), "=c"(r.ECX), "=d"(r.EDX)
                         : "a"(Leaf), "b"(0), "c"(SubLeaf), "d"(0));
        return r;
    }

    // ANDing XMM0 with itself leaves its value unchanged.
    void ExecuteSseInstruction() override {
        // A system that does not save the XMM registers makes the processor fault here; the
        // guard turns that fault into an exception.
        GuardProcessorFaults([] { __asm__ volatile("andps %%xmm0, %%xmm0" ::: "cc"); });
    }

    std::uint64_t ReadTimeStampCounter() override {
        std::uint32_t low, high;
        // RDTSC does not serialise, so neighbouring instructions may execute across the reading.
        __asm__ volatile("rdtsc" : "=a"(low), "=d"(high));
        return (static_cast<std::uint64_t>(high) << 32) | low;
    }
};

// constinit makes both objects ready before any dynamic initialiser runs, so start-up code in
// other source files can already query the processor.
constinit TMachineCpuIdSource Machine;
constinit TReplaceable<TCpuIdSource> InUse{Machine};

} // namespace

TCpuIdSource& MachineCpuIdSource() {
    return Machine;
}

TCpuIdSource& CurrentCpuIdSource() {
    return InUse.Current();
}

TCpuIdSource* ReplaceCpuIdSource(TCpuIdSource* Source) {
    return InUse.Replace(Source);
}

} // namespace SysInfo
