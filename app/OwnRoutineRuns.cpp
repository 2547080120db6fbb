#include "OwnRoutineRuns.h"

#include "BenchmarkData.h"
#include "Catalogue.h"
#include "ContractCheck.h"
#include "OwnRoutines.h"
#include "ParallelValidation.h"
#include "SuiteVerdict.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace {

constexpr const char* MeasureJob = "measure";
constexpr const char* ValidateFirst = "validate";
// The first word of the answer of a routine that failed the validation before its measurement.
constexpr const char* GateFailed = "validation";

// The own routines this window validated in a worker before their first measurement, and why
// those that failed did.
std::set<int> Validated;
std::map<int, std::string> GateReasons;

std::string OneLine(std::string Text) {
    for (char& c : Text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return Text;
}

std::string Measure(int Index, const std::string& Parameters) {
    return MeasureOwnRoutineJob(Index, Parameters == ValidateFirst);
}

TBenchmarkResult FailedResult(const std::string& Reason) {
    return TBenchmarkResult{true, 0, FailedScore, FailedScore, FailedScore, Reason};
}

} // namespace

std::string OwnRoutineGateReason() {
    const TSuiteVerdict suite = ValidateWithReason();
    if (!suite.Passed)
        return suite.Message;
    const TContractViolation violation = FirstContractViolation(StrCopyFunction);
    if (!violation.Check.empty())
        return violation.Check + ": " + violation.Message;
    return std::string();
}

std::string MeasureOwnRoutineJob(int Index, bool ValidateFirst_) {
    SelectEntry(Index);
    if (ValidateFirst_)
        if (const std::string reason = OwnRoutineGateReason(); !reason.empty())
            return std::string(GateFailed) + '\t' + OneLine(reason);
    TBenchmarkDataScope data;
    const TBenchmarkResult r = MeasureCurrentCandidate();
    return std::to_string(r.Failed ? 1 : 0) + ' ' + std::to_string(r.Sub1) + ' ' +
           std::to_string(r.Sub2) + ' ' + std::to_string(r.Sub3) + ' ' + std::to_string(r.Bench) +
           '\t' + OneLine(r.Message);
}

const TWorkerJobs& WindowWorkerJobs() {
    static const TWorkerJobs jobs =
        JoinWorkerJobs({ValidationWorkerJobs(), {{{MeasureJob, &Measure}}, {}}});
    return jobs;
}

TBenchmarkResult MeasureOwnRoutine(int Index) {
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
    const TEntryJobResult job = RunEntryJob(MeasureJob, Index, first ? ValidateFirst : "");
    if (!job.Completed) {
        std::fprintf(stderr, "%s\n", job.Failure.c_str());
        if (first)
            GateReasons[Index] = job.Failure;
        return FailedResult(job.Failure);
    }
    const std::size_t tab = job.Answer.find('\t');
    const std::string head = job.Answer.substr(0, tab);
    std::string message = tab == std::string::npos ? std::string() : job.Answer.substr(tab + 1);
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    if (head == GateFailed) {
        std::fprintf(stderr, "%s: %s\n", EntryName(Index).c_str(), message.c_str());
        GateReasons[Index] = message;
        return FailedResult(message);
    }
    Validated.insert(Index);
    std::istringstream in(head);
    int flag = 1;
    TBenchmarkResult r{};
    if (!(in >> flag >> r.Sub1 >> r.Sub2 >> r.Sub3 >> r.Bench))
        return FailedResult("unreadable answer from its worker");
    r.Failed = flag != 0;
    if (r.Failed)
        r.Message = message;
    return r;
}

char SelectedAlignmentDigit() {
    const int selected = SelectedEntry();
    if (StrCopyFunction == nullptr && IsOwnRoutine(selected))
        return EntryAlignmentDigit(selected);
    return AlignmentDigit(StrCopyFunction);
}
