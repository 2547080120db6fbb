#include "validation/ParallelValidation.h"

#include "candidates/Catalogue.h"
#include "candidates/ConfirmedCopies.h"
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "platform/ProcessHelper.h"
#include "validation/ConfirmationSamples.h"
#include "validation/ContractWorker.h"
#include "validation/SuiteVerdict.h"
#include "validation/ValidationSuite.h"
#include "workers/WorkerPool.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

const char* const ValidationWorkerSwitch = "--validation-worker";

namespace {

// A verdict as the job's answer: P or F, the failed test and the message, separated by tabs;
// the message loses tabs and line ends, so that it stays one line of a report.
std::string FormatVerdict(const TWorkerVerdict& Verdict) {
    std::string message = Verdict.Message;
    std::replace_if(
        message.begin(), message.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
        ' ');
    return std::string(1, Verdict.Passed ? 'P' : 'F') + '\t' + std::to_string(Verdict.FailedTest) +
           '\t' + message;
}

std::optional<TWorkerVerdict> ParseVerdict(int Index, const std::string& Answer) {
    TWorkerVerdict verdict;
    verdict.Index = Index;
    const auto t2 = Answer.find('\t');
    const auto t3 = t2 == std::string::npos ? t2 : Answer.find('\t', t2 + 1);
    if (t3 == std::string::npos || t2 != 1)
        return std::nullopt;
    try {
        verdict.FailedTest = std::stoi(Answer.substr(t2 + 1, t3 - t2 - 1));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const char flag = Answer[0];
    if (flag != 'P' && flag != 'F')
        return std::nullopt;
    verdict.Passed = flag == 'P';
    verdict.Message = Answer.substr(t3 + 1);
    return verdict;
}

} // namespace

std::string NotJudgedMessage(int Signal) {
    return "not judged: its worker was ended by signal " + std::to_string(Signal) + " from outside";
}

TWorkerCommand SelfWorkerCommand(std::vector<std::string> ExtraArguments) {
    ExtraArguments.insert(ExtraArguments.begin(), ValidationWorkerSwitch);
    return SelfChildCommand(std::move(ExtraArguments));
}

void ValidateInWorkers(const TWorkerCommand& Command, const std::vector<int>& Indices,
                       unsigned Jobs, std::chrono::milliseconds EntryLimit,
                       const std::function<void(const TWorkerVerdict&)>& InOrder,
                       const std::function<void()>& Idle) {
    TPoolJob job;
    job.Command = Command;
    job.Name = "validation worker";
    job.Readable = [](const std::string& Answer) { return ParseVerdict(0, Answer).has_value(); };
    // A "Passed" stands only when the parent finds the copies of its own cases made, after they
    // were laid out for this entry.
    job.Prepare = [](TConfirmationArea& Area, int) {
        Area.Prepare(SuiteConfirmationSample(ConfirmationRandom()), ConfirmationRandom());
    };
    // Without an area (this process may not make one) a catalogue entry's verdict stands as the
    // worker gives it, its code being the program's own; an own routine's "Passed" does not.
    job.Confirm = [](TConfirmationArea* Area, int Index, const std::string& Answer) {
        std::optional<TWorkerVerdict> verdict = ParseVerdict(Index, Answer);
        if (!verdict || !verdict->Passed || (Area == nullptr && !EntryAt(Index).IsOwn()))
            return Answer;
        const std::string reason = Area != nullptr ? Area->Confirm() : UnconfirmableText;
        if (reason.empty())
            return Answer;
        verdict->Passed = false;
        verdict->FailedTest = 0;
        verdict->Message = EntryName(Index) + ' ' + reason;
        return FormatVerdict(*verdict);
    };
    RunInWorkerPool(
        job, Indices, Jobs, EntryLimit,
        [&](const TPoolOutcome& Outcome) {
            switch (Outcome.Kind) {
            case TPoolOutcome::TKind::Answered:
                InOrder(*ParseVerdict(Outcome.Index, Outcome.Text));
                break;
            case TPoolOutcome::TKind::Failed:
                InOrder(TWorkerVerdict{Outcome.Index, false, 0, Outcome.Text});
                break;
            case TPoolOutcome::TKind::NotJudged:
                InOrder(TWorkerVerdict{Outcome.Index, false, 0, NotJudgedMessage(Outcome.Signal),
                                       true});
                break;
            }
        },
        Idle);
}

namespace {

// The validation worker's answer for entry Index: Validate's verdict, or the message of what it
// raised as the reason of a failure.
std::string VerdictAnswer(const std::function<TWorkerVerdict(int Index)>& Validate, int Index) {
    TWorkerVerdict verdict;
    try {
        verdict = Validate(Index);
    } catch (const std::exception& e) {
        verdict = TWorkerVerdict{};
        verdict.Message = e.what();
    }
    // The copies the parent checks before it believes a "Passed"; a fault in them is recorded
    // there for the parent to report.
    if (verdict.Passed) {
        try {
            MakeConfirmedCalls(StrCopyFunction);
        } catch (const std::exception&) {
        }
    }
    return FormatVerdict(verdict);
}

} // namespace

int RunValidationWorker(const std::function<TWorkerVerdict(int Index)>& Validate) {
    return RunPoolWorker([&](int Index) { return VerdictAnswer(Validate, Index); });
}

const TWorkerJobs& ValidationWorkerJobs() {
    static const TWorkerJobs jobs = {
        {{ContractJobName, &ContractJob}},
        {{ValidationWorkerSwitch,
          [](int Index) { return VerdictAnswer(&ValidateCatalogueEntry, Index); }}},
    };
    return jobs;
}

// An exception, from selecting the entry for instance, becomes a failed verdict with FailedTest 0,
// because no particular test can be blamed.
TWorkerVerdict ValidateCatalogueEntry(int Index) {
    TWorkerVerdict verdict;
    verdict.Index = Index;
    try {
        SelectEntry(Index);
        const TSuiteVerdict suite = ValidateWithReason();
        verdict.Passed = suite.Passed;
        verdict.FailedTest = suite.FailedTest;
        verdict.Message = suite.Message;
    } catch (const std::exception& e) {
        verdict.Message = e.what();
    }
    return verdict;
}
