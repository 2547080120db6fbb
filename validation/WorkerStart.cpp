/*
 * Tells from the first argument whether this process is a worker and, if it is, runs the entry or
 * validation worker to its end and hands back the exit code.
 */
#include "validation/WorkerStart.h"

#include "candidates/OwnRoutines.h"
#include "platform/RoutineSandbox.h"
#include "validation/ParallelValidation.h"

#include <cstdio>
#include <exception>

std::optional<int> RunAsWorkerIfAsked(const std::vector<std::string>& Arguments,
                                      const TEntryJobs& Jobs, const std::string& ProgramName) {
    if (Arguments.empty())
        return std::nullopt;
    if (Arguments[0] != EntryWorkerSwitch && Arguments[0] != ValidationWorkerSwitch)
        return std::nullopt;
    std::vector<std::string> rest;
    for (auto a = Arguments.begin() + 1; a != Arguments.end(); ++a)
        if (*a == NoSandboxSwitch)
            SetRoutineSandbox(false); // the program that started the worker was asked so
        else
            rest.push_back(*a);
    // The --candidate arguments stay in rest here, because RunEntryWorker registers them itself
    // and reports a bad one under its own name.
    if (Arguments[0] == EntryWorkerSwitch)
        return RunEntryWorker(rest, Jobs);
    try {
        for (const std::string& candidate : TakeCandidateArguments(rest))
            AddOwnRoutine(candidate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: --candidate %s\n", ProgramName.c_str(), e.what());
        return 2;
    }
    AllowOwnRoutineLoading();
    return RunValidationWorker(&ValidateCatalogueEntry);
}
