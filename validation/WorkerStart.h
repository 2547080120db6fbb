// The start of a program that may have been started as one of its own workers: both programs
// ask here first, so that a worker never opens a window, parses a command line or writes a
// result file.
#pragma once

#include "candidates/EntryWorker.h"

#include <optional>
#include <string>
#include <vector>

// When Arguments (the program's, without its path) begin with a worker's switch, runs this
// process as that worker and gives its exit code; otherwise nothing, and nothing was done.
//  - ValidationWorkerSwitch: a validation worker (ParallelValidation.h) over the catalogue and
//    the own routines that the --candidate arguments after the switch name, in their order.
//  - EntryWorkerSwitch: an entry worker (EntryWorker.h) doing one of Jobs.
// A --candidate argument that names no routine is said on standard error after ProgramName
// (exit code 2).
std::optional<int> RunAsWorkerIfAsked(const std::vector<std::string>& Arguments,
                                      const TEntryJobs& Jobs, const std::string& ProgramName);
