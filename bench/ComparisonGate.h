// What every entry of a comparison must pass before it is measured, and where it may run.
//
// The timed loops call a routine directly, many thousand times, and trust what it does: a
// routine that breaks the contract, faults, or copies nothing at all would be timed as fast. So
// each entry first goes through, in a worker process of its own (several side by side):
//   1. the contract check, stopping at its first violation (FirstContractViolation);
//   2. the pre-measurement pass over the benchmark data with every copy checked
//      (CheckSubBenchmarkCopies).
// An entry that fails either is Failed with the check and its message and is not measured.
//
// Then where it runs. A catalogue entry always runs from copies of its code (its bytes are
// position-independent by construction). An own routine runs from copies when its code stands
// alone: its symbol has a size, no dynamic relocation falls inside its bytes (StandAloneCode.h),
// and the whole contract check and the pre-measurement pass also hold on copies at two places
// (code that reaches data of its own through the program counter leaves no relocation; its
// copies read something else and fail there). Otherwise it runs where it was loaded.
#pragma once

#include "bench/Comparison.h"

#include <string>
#include <vector>

struct TEntryCheck {
    bool Passed = true;
    std::string Check;   // what failed: a contract check's name or "pre-measurement pass"
    std::string Message; // what was wrong; a fault in a copy names the routine + offset
    // Where the entry runs: true from copies, false where it was loaded.
    bool Copied = false;
    std::string InPlaceReason; // why it runs in place (own routines only)
    // Neither passed nor failed: a catalogue entry whose worker was ended by a signal from
    // outside twice (Message says so); its run is incomplete.
    bool NotJudged = false;
};

// The checks above for every entry, in Jobs worker processes at a time (each bounded by
// LimitSeconds of wall time, 0 for the wall-clock limit of WallLimit.h; a worker that dies or
// outlives it fails its entry: "MyStrCopy ended its process (exit code 0)", "MyStrCopy did not
// return within 300 seconds"). A catalogue entry (TComparisonEntry::Catalogue) cannot end its
// worker: one ended by a signal that this program did not send is checked again in a fresh
// worker, and ended so again it is NotJudged. An own routine (TComparisonEntry::OwnEntry) is loaded
// in its worker. The benchmark data must exist. Entries with IsOwn false and a CodeLength are taken
// as copyable.
std::vector<TEntryCheck> CheckBeforeMeasuring(const std::vector<TComparisonEntry>& Entries,
                                              const std::vector<bool>& IsOwn, int Jobs,
                                              double LimitSeconds = 0);

// Message with every address inside a copy of Entry's code (as 0x and eight hexadecimal digits)
// given as the entry's name + offset ("MyStrCopy+0x1a"); Copies are the copies' addresses.
std::string NameCodeAddresses(const std::string& Message, const TComparisonEntry& Entry,
                              const std::vector<TStrCopyFunction>& Copies);
