// The gate of compare and rank (the validation suite, then the contract check and the
// pre-measurement pass) run in a process of its own, so that the caller can measure the entries
// that have passed while the others are still gated.
//
// The gating process is a fork of the caller, pinned to the CPUs it is given (the measuring
// workers keep the others); it starts the validation workers and the checking workers as the
// gate in the caller would, and answers with one JSON line per verdict. It runs in a process
// group of its own and dies with the caller (ProcessHelper.h). An end by a signal that this
// program did not send is met once by starting it again for the entries without a verdict; a
// second such end leaves them not judged.
#pragma once

#include "bench/Comparison.h"
#include "platform/ProcessHelper.h"

#include <string>
#include <vector>

namespace cli {

// One step of an entry through the gate.
struct TGateEvent {
    enum TKind {
        Validated, // passed the suite; the checks follow
        Passed,    // passed the checks too: may be measured
        Failed,    // failed the suite (FailedTest) or a check (Check)
        NotJudged  // no verdict: its workers were ended from outside (Message says how)
    };
    int Position = 0; // the entry, by its place in the request (0: the baseline)
    TKind Kind = Passed;
    int FailedTest = 0;        // the suite's failing test, 1 .. 17, else 0
    std::string Check;         // Failed and NotJudged: "validation" or the check's name
    std::string Message;       // why it failed, or was not judged
    bool Copied = false;       // Passed: runs from copies of its code
    std::string InPlaceReason; // Passed, not Copied: why it runs where it was loaded
};

struct TGateWork {
    std::vector<int> Indices;              // the entries (catalogue and own routines), by position
    std::vector<TComparisonEntry> Entries; // the same as comparison entries
    std::vector<bool> Own;                 // own routines among them
    bool Suite = true;                     // the validation suite before the checks
};

class TBackgroundGate {
public:
    // Starts the gate of every entry of Work on Cpus (at least one). The benchmark data must
    // exist (the checks' pass runs over it).
    TBackgroundGate(TGateWork Work, std::vector<int> Cpus);
    // The events that have arrived, in the order the gate gave them (an entry's Validated
    // before its Passed); Wait: waits up to 100 ms for one. Raises std::runtime_error when the
    // gate itself cannot go on (a worker that cannot be started).
    std::vector<TGateEvent> Take(bool Wait);
    // Every entry has its last event (Passed, Failed or NotJudged) and the gate has ended.
    bool Done() const { return !FChild.Running() && FLeft.empty(); }

private:
    void Start();
    void Ended(std::vector<TGateEvent>& Events);

    TGateWork FWork;
    std::vector<int> FCpus;
    std::vector<int> FLeft; // positions without their last event
    TChild FChild;
    std::string FBuffer;
    bool FRestarted = false;
};

// The gate's side, in the forked process: gates Positions of Work and writes their events to
// Fd. Exposed for the tests.
int RunGate(const TGateWork& Work, const std::vector<int>& Positions, int Fd);

} // namespace cli
