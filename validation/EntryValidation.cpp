/*
 * Takes a list of entries down one of two routes and delivers the verdicts through one callback.
 * More than one job sends the whole list to the worker hook; otherwise a loop validates each entry
 * here or, for an own routine without loaded code, in a single worker. ValidateEntry is a run over
 * one index.
 */
#include "validation/EntryValidation.h"

#include "candidates/Catalogue.h"
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "platform/WallLimit.h"

namespace {

// True for an own routine that this process has not loaded: outside a worker it is never
// loaded here, so only a worker can run its code.
bool RunsOnlyInAWorker(int Index) {
    // IsOwn comes first because a catalogue index would make the subtraction negative; with a
    // CatalogueCount of 40, index 42 reads element 2.
    return EntryAt(Index).IsOwn() &&
           OwnRoutines()[static_cast<std::size_t>(Index - CatalogueCount)].Routine == nullptr;
}

} // namespace

void ValidateInOwnWorkers(const std::vector<int>& Indices, unsigned Jobs,
                          const TVerdictHandler& InOrder) {
    ValidateInWorkers(SelfWorkerCommand(OwnRoutineArguments()), Indices, Jobs, EntryWallLimit(),
                      InOrder);
}

void ValidateEntries(const std::vector<int>& Indices, unsigned Jobs, const TVerdictHandler& InOrder,
                     const TEntryValidationHooks& Hooks) {
    const decltype(Hooks.InWorkers) inWorkers =
        Hooks.InWorkers ? Hooks.InWorkers : &ValidateInOwnWorkers;
    const decltype(Hooks.InProcess) inProcess =
        Hooks.InProcess ? Hooks.InProcess : &ValidateCatalogueEntry;
    int number = 0;
    const auto progress = [&](int Index) {
        ++number;
        if (Hooks.Progress)
            Hooks.Progress(number, Index);
    };
    if (Jobs > 1) {
        inWorkers(Indices, Jobs, [&](const TWorkerVerdict& Verdict) {
            progress(Verdict.Index);
            InOrder(Verdict);
        });
        return;
    }
    for (const int index : Indices) {
        progress(index);
        if (!RunsOnlyInAWorker(index)) {
            InOrder(inProcess(index));
            continue;
        }
        // Filled in before the call so that InOrder still gets this index, as a failure with no
        // message, if the hook delivers no verdict.
        TWorkerVerdict verdict;
        verdict.Index = index;
        inWorkers({index}, 1, [&](const TWorkerVerdict& Verdict) { verdict = Verdict; });
        InOrder(verdict);
    }
}

TWorkerVerdict ValidateEntry(int Index, const TEntryValidationHooks& Hooks) {
    TWorkerVerdict verdict;
    verdict.Index = Index;
    ValidateEntries(
        {Index}, 1, [&](const TWorkerVerdict& Verdict) { verdict = Verdict; }, Hooks);
    return verdict;
}
