#include "sysinfo/Replaceable.h"
#include "sysinfo/SystemInfoProbes.h"

#include "platform/JobCount.h"
#include "sysinfo/OSError.h"

namespace SysInfo {
namespace {

class TAffinitySet final : public TProcessorSet {
public:
    std::vector<int> Processors() override {
        std::vector<int> cpus;
        int error = 0;
        if (!ReadAffinityCpus(cpus, error))
            throw EOSError(error);
        return cpus;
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
