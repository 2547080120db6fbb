// The gate an own routine passes before it is measured: the validation suite, then the
// contract check and the pre-measurement pass, each in worker processes as validate and rank
// run them. A routine that breaks the contract is timed as fast as it is wrong, so benchmark
// measures only the own routines that passed.
#pragma once

#include "cli/CliCommand.h"

#include <map>
#include <string>
#include <vector>

namespace cli {

struct TGateVerdict {
    bool Passed = true;
    std::string Reason; // "Validate16: ...", "copies: length 0, ...": why it failed
};

// The verdicts on the own routines among Indices (catalogue entries are not gated), keyed by
// index. Progress shows each verdict as it arrives.
std::map<int, TGateVerdict> GateOwnRoutines(TRun& Run, const std::vector<int>& Indices);

} // namespace cli
