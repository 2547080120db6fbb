// One copy under the tightest watch: the source's terminator is the last byte before a no-access
// page, Dest[n] is the last byte before another, and canary bytes lie in front of Dest. A read
// past the terminator or a write past Dest[n] faults, a write before Dest shows in the canaries.
#pragma once

#include "platform/FaultGuard.h"
#include "tests/support/TestSupport.h"
#include "validation/ContractCheck.h"

#include <cstring>
#include <string>

constexpr std::size_t PageEndLead = 16;
constexpr char PageEndCanary = static_cast<char>(CanaryByte);

struct TPageEndOutcome {
    std::string Window; // the canaries before Dest and Dest[0..n] after the call
    TFailures Failures; // faults and breaches of the machine contract, the result included
};

// What Window must hold after a correct copy of Text.
inline std::string PageEndExpected(const std::string& Text) {
    return std::string(PageEndLead, PageEndCanary) + Text + '\0';
}

inline TPageEndOutcome CopyAtPageEnds(TStrCopyFunction Routine, const std::string& Text) {
    static TGuardedRegion sourcePage(4096), destPage(4096);
    std::size_t n = Text.size();
    char* source = sourcePage.End() - (n + 1);
    std::memcpy(source, Text.c_str(), n + 1);
    char* window = destPage.End() - (n + 1) - PageEndLead;
    std::memset(window, PageEndCanary, PageEndLead + n + 1);
    TPageEndOutcome outcome;
    try {
        GuardProcessorFaults(
            [&] { outcome.Failures = CheckMachineState(Routine, window + PageEndLead, source); });
    } catch (const std::exception& e) {
        outcome.Failures.push_back(e.what());
    }
    outcome.Window.assign(window, PageEndLead + n + 1);
    return outcome;
}
