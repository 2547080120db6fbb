#include "workers/WorkerStart.h"

#include "candidates/OwnRoutines.h"
#include "platform/RoutineSandbox.h"

#include <cstdio>
#include <exception>

TWorkerJobs JoinWorkerJobs(const std::vector<TWorkerJobs>& Tables) {
    TWorkerJobs joined;
    for (const TWorkerJobs& table : Tables) {
        for (const auto& [name, job] : table.Entry)
            joined.Entry[name] = job;
        for (const auto& [name, job] : table.Pool)
            joined.Pool[name] = job;
    }
    return joined;
}

std::optional<int> RunAsWorkerIfAsked(const std::vector<std::string>& Arguments,
                                      const TWorkerJobs& Jobs, const std::string& ProgramName) {
    if (Arguments.empty())
        return std::nullopt;
    const auto pool = Jobs.Pool.find(Arguments[0]);
    if (Arguments[0] != EntryWorkerSwitch && pool == Jobs.Pool.end())
        return std::nullopt;
    std::vector<std::string> rest;
    for (auto a = Arguments.begin() + 1; a != Arguments.end(); ++a)
        if (*a == NoSandboxSwitch)
            SetRoutineSandbox(false); // the program that started the worker was asked so
        else
            rest.push_back(*a);
    if (Arguments[0] == EntryWorkerSwitch)
        return RunEntryWorker(rest, Jobs.Entry);
    try {
        for (const std::string& candidate : TakeCandidateArguments(rest))
            AddOwnRoutine(candidate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: --candidate %s\n", ProgramName.c_str(), e.what());
        return 2;
    }
    AllowOwnRoutineLoading();
    return RunPoolWorker(pool->second);
}
