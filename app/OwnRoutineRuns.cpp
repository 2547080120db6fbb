#include "app/OwnRoutineRuns.h"

#include "bench/BenchmarkData.h"
#include "bench/CheckedRepeats.h"
#include "candidates/Catalogue.h"
#include "candidates/ConfirmedCopies.h"
#include "candidates/OwnRoutines.h"
#include "validation/ConfirmationSamples.h"
#include "validation/ContractCheck.h"
#include "validation/SuiteVerdict.h"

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

const TEntryJobs& WindowEntryJobs() {
    static const TEntryJobs jobs = {{MeasureJob, &Measure}};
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
    // What the worker answers stands only as far as this process confirms it: the copies of its
    // own sample of the suite's cases after a validation, and every timed repeat's copies.
    TConfirmationArea area;
    if (first)
        area.Prepare(SuiteConfirmationSample(ConfirmationRandom()), ConfirmationRandom());
    PrepareRepeatChecks(area.RepeatSection(), ConfirmationRandom());
    TRepeatWatch watch(area.RepeatSection());
    const TEntryJobResult job =
        RunEntryJobSharing(MeasureJob, Index, area, first ? ValidateFirst : "");
    watch.Stop();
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
    if (r.Failed) {
        r.Message = message;
        return r;
    }
    std::string reason = first ? area.Confirm() : std::string();
    if (!reason.empty())
        GateReasons[Index] = EntryName(Index) + ' ' + reason;
    else
        reason = ConfirmRepeatChecks(area.RepeatSection(), 1);
    // A score is the fastest repeat's seconds times the scale, rounded: the repeat took less
    // than half a point more.
    const std::uint32_t scores[3] = {r.Sub1, r.Sub2, r.Sub3};
    const std::uint32_t scales[3] = {SUBBENCH1SCALE, SUBBENCH2SCALE, SUBBENCH3SCALE};
    for (int sub = 1; sub <= 3 && reason.empty(); ++sub)
        reason = BoundByTheParentsClock(watch, 0, sub, (scores[sub - 1] + 0.5) / scales[sub - 1]);
    if (!reason.empty()) {
        const std::string failure = EntryName(Index) + ' ' + reason;
        std::fprintf(stderr, "%s\n", failure.c_str());
        return FailedResult(failure);
    }
    return r;
}

char SelectedAlignmentDigit() {
    const int selected = SelectedEntry();
    if (StrCopyFunction == nullptr && IsOwnRoutine(selected))
        return EntryAlignmentDigit(selected);
    return AlignmentDigit(StrCopyFunction);
}
