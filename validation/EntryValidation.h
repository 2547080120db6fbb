// Validating entries, as both programs do it: the window's "Validate" and "Validate All" (and
// its -V run), meridian_cli's validate.
//
// One after another in this process, or side by side in worker processes (ParallelValidation.h)
// when a run has more than one job. Either way an own routine whose code is not loaded in this
// process is validated in a worker of its own: its code never runs in the process that writes
// files and answers the user.
#pragma once

#include "validation/ParallelValidation.h"

#include <functional>
#include <vector>

using TVerdictHandler = std::function<void(const TWorkerVerdict& Verdict)>;

// Validates Indices in Jobs workers of the running program, started with the own routines'
// arguments (SelfWorkerCommand, OwnRoutineArguments), each entry's wait bounded by
// EntryWallLimit. InOrder as for ValidateInWorkers.
void ValidateInOwnWorkers(const std::vector<int>& Indices, unsigned Jobs,
                          const TVerdictHandler& InOrder);

// How ValidateEntries reaches the suite; an empty member takes the default.
struct TEntryValidationHooks {
    // Validates entry Index in this process. Default: ValidateCatalogueEntry (selects the entry
    // and runs the whole suite).
    std::function<TWorkerVerdict(int Index)> InProcess;
    // Validates several entries in workers, as ValidateInOwnWorkers (the default) does.
    std::function<void(const std::vector<int>& Indices, unsigned Jobs,
                       const TVerdictHandler& InOrder)>
        InWorkers;
    // Hears of each entry with its number in the run (from 1): before it is validated when the
    // entries go one after another, as its verdict arrives when workers take them side by side
    // (which of them a worker starts when is not known here).
    std::function<void(int Number, int Index)> Progress;
};

// Validates the entries Indices and hands InOrder one verdict per index, in the order of
// Indices, each as soon as it is known. With Jobs > 1 the entries are validated side by side
// in Jobs workers; otherwise one after another in this process, except an own routine whose
// code is not loaded here, which goes to a worker of its own. An exception of a hook or of
// InOrder ends the run.
void ValidateEntries(const std::vector<int>& Indices, unsigned Jobs, const TVerdictHandler& InOrder,
                     const TEntryValidationHooks& Hooks = {});

// The verdict on one entry, as ValidateEntries({Index}, 1, ...) gives it.
TWorkerVerdict ValidateEntry(int Index, const TEntryValidationHooks& Hooks = {});
