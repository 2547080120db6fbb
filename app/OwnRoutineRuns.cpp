/*
 * Runs an own routine's measurement in a worker process and turns whatever comes back into a
 * TBenchmarkResult. Validated and GateReasons last as long as the process and carry the outcome of
 * one call over to the next: they decide whether the worker is asked to validate first, and
 * whether one is started at all.
 */
#include "app/OwnRoutineRuns.h"

#include "bench/BenchmarkData.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "candidates/Catalogue.h"
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "validation/ParallelValidation.h"

#include <cstdio>
#include <map>
#include <set>

namespace {

// The own routines this window validated in a worker before their first measurement, and why
// those that failed did.
std::set<int> Validated;
std::map<int, std::string> GateReasons;

TBenchmarkResult FailedResult(const std::string& Reason) {
    return TBenchmarkResult{true, 0, FailedScore, FailedScore, FailedScore, Reason};
}

} // namespace

const TWorkerJobs& WindowWorkerJobs() {
    static const TWorkerJobs jobs = JoinWorkerJobs({ValidationWorkerJobs(), MeasuringWorkerJobs()});
    return jobs;
}

TBenchmarkResult MeasureOwnRoutine(int Index) {
    // Own routines follow the catalogue in the entry numbering: if CatalogueCount were 40, Index
    // 42 would be OwnRoutines()[2]. Index must therefore not be below CatalogueCount.
    if (const std::string& failure =
            OwnRoutines()[static_cast<std::size_t>(Index - CatalogueCount)].LoadFailure;
        !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return FailedResult(failure);
    }
    // Validated once, in the worker of its first measurement; a failure stands from then on.
    if (const auto reason = GateReasons.find(Index); reason != GateReasons.end())
        return FailedResult(reason->second);
    const bool first = Validated.count(Index) == 0;
    TMeasuringRequest request;
    request.Runs = NoOfRuns();
    request.ValidateFirst = first;
    const TMeasuredInWorker measured = MeasureInWorker(Index, request);
    if (!measured.Completed && !measured.Unreadable) {
        std::fprintf(stderr, "%s\n", measured.Failure.c_str());
        // Before the routine has passed, the failure is remembered and bars every later run.
        // Afterwards it costs this measurement only, and the next call tries again.
        if (first)
            GateReasons[Index] = measured.Failure;
        return FailedResult(measured.Failure);
    }
    if (!measured.Unconfirmed.empty())
        std::fprintf(stderr, "%s\n", measured.Unconfirmed.c_str());
    if (measured.Completed && measured.Answer.GateFailure) {
        const std::string& reason = *measured.Answer.GateFailure;
        if (measured.Unconfirmed.empty())
            std::fprintf(stderr, "%s: %s\n", EntryName(Index).c_str(), reason.c_str());
        GateReasons[Index] = reason;
        return FailedResult(reason);
    }
    Validated.insert(Index);
    if (!measured.Completed)
        return FailedResult(measured.Failure);
    TBenchmarkResult r = measured.Answer.Runs.front().Result;
    if (!r.Failed)
        r.Message.clear();
    return r;
}

char SelectedAlignmentDigit() {
    const TEntry selected = EntryAt(SelectedEntry());
    // With no function pointer to inspect in this process, an own routine's entry supplies the
    // digit itself.
    if (StrCopyFunction == nullptr && selected.IsOwn())
        return selected.AlignmentDigit();
    return AlignmentDigit(StrCopyFunction);
}
