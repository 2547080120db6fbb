// The logical processors this process may run on (its affinity set). The processor count of
// the CPU texts is their number, and the hyper-threading probe runs one thread on each, so a
// container that allows only some of the machine's processors still works. Replaceable for
// tests.
#pragma once

#include <vector>

namespace SysInfo {

class TProcessorSet {
public:
    virtual ~TProcessorSet() = default;
    // The processor numbers in ascending order; raises EOSError when the system cannot say.
    virtual std::vector<int> Processors() = 0;
};

TProcessorSet& CurrentProcessorSet();

// Puts Set in place (nullptr restores the system's) and returns the one it replaces.
TProcessorSet* ReplaceProcessorSet(TProcessorSet* Set);

} // namespace SysInfo
