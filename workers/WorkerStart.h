// The start of a program that may have been started as one of its own workers: both programs
// ask here first, so that a worker never opens a window, parses a command line or writes a
// result file.
//
// The jobs a worker can be started for are not known here: each layer that has work done in
// workers names its jobs in a table, and a program hands the start the tables of the layers it
// uses.
#pragma once

#include "workers/EntryWorker.h"
#include "workers/WorkerPool.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The jobs of a program's workers.
struct TWorkerJobs {
    // Jobs for one entry (EntryWorker.h), by name: started with EntryWorkerSwitch and the name.
    TEntryJobs Entry;
    // Jobs of a pool worker (WorkerPool.h), by the switch that starts the worker: the answer
    // for each index the worker is given.
    std::map<std::string, TPoolAnswer> Pool;
};

// The jobs of all the tables, in their order; a later table's job replaces an earlier one of
// the same name.
TWorkerJobs JoinWorkerJobs(const std::vector<TWorkerJobs>& Tables);

// When Arguments (the program's, without its path) begin with a worker's switch, runs this
// process as that worker and gives its exit code; otherwise nothing, and nothing was done.
//  - EntryWorkerSwitch: an entry worker doing one of Jobs.Entry.
//  - a switch of Jobs.Pool: a pool worker over the catalogue and the own routines that the
//    --candidate arguments after the switch name, in their order.
// A --candidate argument of a pool worker that names no routine is said on standard error
// after ProgramName (exit code 2).
std::optional<int> RunAsWorkerIfAsked(const std::vector<std::string>& Arguments,
                                      const TWorkerJobs& Jobs, const std::string& ProgramName);
