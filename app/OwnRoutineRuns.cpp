/*
 * Measures an own routine in a worker process. MeasureOwnRoutine requests the job by name, Measure
 * answers it there with five numbers as text, and the caller reads them back in that same order,
 * so both sides must change together.
 */
#include "OwnRoutineRuns.h"

#include "BenchmarkData.h"
#include "Catalogue.h"
#include "OwnRoutines.h"

#include <cstdio>
#include <sstream>

namespace {

constexpr const char* MeasureJob = "measure";

// "FAILED SUB1 SUB2 SUB3 BENCH".
std::string Measure(int Index, const std::string&) {
    TBenchmarkDataScope data;
    SelectEntry(Index);
    const TBenchmarkResult r = MeasureCurrentCandidate();
    return std::to_string(r.Failed ? 1 : 0) + ' ' + std::to_string(r.Sub1) + ' ' +
           std::to_string(r.Sub2) + ' ' + std::to_string(r.Sub3) + ' ' + std::to_string(r.Bench);
}

} // namespace

const TEntryJobs& WindowEntryJobs() {
    static const TEntryJobs jobs = {{MeasureJob, &Measure}};
    return jobs;
}

TBenchmarkResult MeasureOwnRoutine(int Index) {
    const TBenchmarkResult failed{true, 0, FailedScore, FailedScore, FailedScore};
    // Own routines are numbered on from the catalogue: Index CatalogueCount + 2 is
    // OwnRoutines()[2]. A recorded load failure is printed without starting a worker.
    if (const std::string& failure =
            OwnRoutines()[static_cast<std::size_t>(Index - CatalogueCount)].LoadFailure;
        !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return failed;
    }
    const TEntryJobResult job = RunEntryJob(MeasureJob, Index);
    if (!job.Completed) {
        std::fprintf(stderr, "%s\n", job.Failure.c_str());
        return failed;
    }
    std::istringstream in(job.Answer);
    int flag = 1;
    TBenchmarkResult r{};
    // An answer with fewer than five readable numbers counts as failed; "0 10 20 30 60" gives
    // Failed false and Bench 60.
    if (!(in >> flag >> r.Sub1 >> r.Sub2 >> r.Sub3 >> r.Bench))
        return failed;
    r.Failed = flag != 0;
    return r;
}

char SelectedAlignmentDigit() {
    const int selected = SelectedEntry();
    if (StrCopyFunction == nullptr && IsOwnRoutine(selected))
        return EntryAlignmentDigit(selected);
    return AlignmentDigit(StrCopyFunction);
}
