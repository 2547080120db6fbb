#include "sysinfo/Replaceable.h"
#include "sysinfo/SystemInfoProbes.h"

#include "sysinfo/OSError.h"

#include <cerrno>
#include <sched.h>

namespace SysInfo {
namespace {

class TAffinitySet final : public TProcessorSet {
public:
    std::vector<int> Processors() override {
        // The kernel refuses a mask narrower than its own; widen until it fits.
        for (int count = 1024;; count *= 2) {
            cpu_set_t* mask = CPU_ALLOC(count);
            if (mask == nullptr)
                RaiseLastOSError();
            const std::size_t size = CPU_ALLOC_SIZE(count);
            CPU_ZERO_S(size, mask);
            if (sched_getaffinity(0, size, mask) == 0) {
                std::vector<int> cpus;
                for (int cpu = 0; cpu < count; ++cpu)
                    if (CPU_ISSET_S(cpu, size, mask))
                        cpus.push_back(cpu);
                CPU_FREE(mask);
                return cpus;
            }
            const int error = errno;
            CPU_FREE(mask);
            if (error != EINVAL || count >= (1 << 20))
                throw EOSError(error);
        }
    }
};

constinit TAffinitySet System;
constinit TReplaceable<TProcessorSet> InUse{System};

} // namespace

TProcessorSet& CurrentProcessorSet() {
    return InUse.Current();
}

TProcessorSet* ReplaceProcessorSet(TProcessorSet* Set) {
    return InUse.Replace(Set);
}

} // namespace SysInfo
