// Validation of several entries side by side, in worker processes.
//
// The suite's verdicts do not depend on timing and the entries share nothing, so a run over
// many entries hands them to a pool of workers (WorkerPool.h: how workers are started, how
// entries are dealt to them, what a worker that dies, hangs or is ended from outside costs, and
// how their standard error is passed on). Each worker answers an entry with its verdict;
// verdicts arrive in any order and the caller receives them in the order it asked for.
#pragma once

#include "platform/ProcessHelper.h"
#include "platform/WallLimit.h"
#include "workers/WorkerJobs.h" // ValidationJobs
#include "workers/WorkerStart.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The first argument that makes a program a validation worker.
extern const char* const ValidationWorkerSwitch;

struct TWorkerVerdict {
    int Index = 0;
    bool Passed = false;
    int FailedTest = 0;  // 1 .. 17 where the worker says which test failed, else 0
    std::string Message; // why it failed (one line), empty when it passed
    // No verdict was reached: the entry's workers were ended from outside (Message says how).
    // Passed is false, and the entry did not fail either.
    bool NotJudged = false;
};

// The reason given for an entry that was not judged: "not judged: its worker was ended by signal
// <Signal> from outside".
std::string NotJudgedMessage(int Signal);

// How a worker is started: the program and its arguments (ValidationWorkerSwitch first, then
// whatever the worker needs to build the same list of entries, such as loaded own routines).
using TWorkerCommand = TChildCommand;

// The command that starts the running program as a worker: /proc/self/exe, which stays the
// program that is running even when its file is replaced during the run.
TWorkerCommand SelfWorkerCommand(std::vector<std::string> ExtraArguments = {});

// How long a worker may take for one entry before it is ended, unless MERIDIAN_WALL_LIMIT
// shortens it (EntryWallLimit, WallLimit.h).
constexpr std::chrono::seconds DefaultEntryLimit = DefaultWallLimit;

// Validates the entries Indices in Jobs workers started by Command. InOrder receives one
// verdict per index, in the order of Indices. Idle, when given, is called about every 100 ms
// while the run waits for its workers (a window repaints there).
void ValidateInWorkers(const TWorkerCommand& Command, const std::vector<int>& Indices,
                       unsigned Jobs, std::chrono::milliseconds EntryLimit,
                       const std::function<void(const TWorkerVerdict&)>& InOrder,
                       const std::function<void()>& Idle = {});

// The worker's side. Reads indices from ChildRequestFd until they end, validates each with
// Validate and answers on ChildAnswerFd; standard output is standard error (StartChild set it
// up so), so nothing the suite or a candidate prints can be taken for an answer. Returns the
// program's exit code (3 when it was not started as a worker).
int RunValidationWorker(const std::function<TWorkerVerdict(int Index)>& Validate);

// The jobs of this layer's workers: the validation worker (ValidationWorkerSwitch, answering each
// index with ValidateCatalogueEntry's verdict) and the contract check of one entry
// (ContractWorker.h).
const TWorkerJobs& ValidationWorkerJobs();

// A worker's validation of entry Index (the catalogue's, then the own routines): selects it
// and runs the whole suite, giving the first failing test and its message.
TWorkerVerdict ValidateCatalogueEntry(int Index);
