/*
 * Takes the own routines among the given indices through two stages and returns one verdict for
 * each. The first stage runs in workers and reports through a callback; the second gets only the
 * routines still passed, so a failure keeps the reason from the stage that found it.
 */
#include "cli/OwnRoutineGate.h"

#include "bench/BenchmarkData.h"
#include "bench/ComparisonGate.h"
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "cli/Progress.h"
#include "validation/EntryValidation.h"
#include "workers/ForkedWorkers.h"

namespace cli {

std::map<int, TGateVerdict> GateOwnRoutines(TRun& Run, const std::vector<int>& Indices) {
    std::vector<int> own;
    for (int index : Indices)
        if (EntryAt(index).IsOwn())
            own.push_back(index);
    std::map<int, TGateVerdict> verdicts;
    if (own.empty())
        return verdicts;
    // Each own routine starts as passed, so the stages write failures only and a passing routine
    // still has its key in the result.
    for (int index : own)
        verdicts[index] = TGateVerdict{};

    // 1. The suite, every own routine in a worker.
    Run.Progress.Start(static_cast<int>(own.size()));
    int number = 0;
    ValidateInOwnWorkers(own, ValidationJobs(static_cast<unsigned>(own.size())),
                         [&](const TWorkerVerdict& Verdict) {
                             Run.Progress.Entry(++number, "validating " + EntryName(Verdict.Index));
                             if (!Verdict.Passed)
                                 verdicts[Verdict.Index] = {false, Verdict.Message};
                         });
    Run.Progress.Finish();

    // 2. The contract check and the pre-measurement pass of those that passed the suite.
    TBenchmarkDataScope data;
    std::vector<TComparisonEntry> entries;
    // at[i] is the index behind entries[i], since the checks are matched by position. With own 80,
    // 82, 85 and 82 failed, at holds 80, 85 and checks[1] is about 85.
    std::vector<int> at;
    for (int index : own)
        if (verdicts[index].Passed) {
            TComparisonEntry entry = ComparisonEntryOf(index);
            entry.CodeLength = EntryCodeLength(index);
            entries.push_back(entry);
            at.push_back(index);
        }
    if (entries.empty())
        return verdicts;
    const std::vector<TEntryCheck> checks = CheckBeforeMeasuring(
        entries, std::vector<bool>(entries.size(), true), static_cast<int>(AffinityCpus().size()));
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (!checks[i].Passed)
            verdicts[at[i]] = {false, checks[i].Check + ": " + checks[i].Message};
    return verdicts;
}

} // namespace cli
