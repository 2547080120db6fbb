/*
 * Measures one entry's three sub-benchmarks, either in the calling process or through a worker
 * whose answer the parent checks. MeasureInWorker prepares shared memory, sends the request as
 * text and waits; in the worker Job parses it, MeasureEntry validates and measures, and the answer
 * goes back as framed records. The parent then reads the records, confirms the copies and compares
 * the times with its own clock. FormatRequest and ParseRequest, like FormatMeasuringAnswer and
 * ReadMeasuringAnswer, are pairs that must change together.
 */
#include "bench/MeasuringJob.h"

#include "bench/BenchmarkData.h"
#include "bench/CheckedRepeats.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "bench/SubBenchmarks.h"
#include "candidates/ConfirmedCopies.h"
#include "candidates/OwnRoutines.h"
#include "validation/ConfirmationSamples.h"
#include "validation/ContractCheck.h"
#include "validation/SuiteVerdict.h"
#include "workers/WorkerRecords.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

enum TMeasuringRecordKind : std::int32_t {
    RepetitionRecord = 1, // TRepetitionHead, then the failure's message
    GateFailureRecord,    // the reason
};

// Sent as raw bytes, so the sending and the reading side must agree on its layout; the message
// takes whatever follows it in the record.
struct TRepetitionHead {
    std::int32_t Failed;
    std::uint32_t Sub1, Sub2, Sub3, Bench;
    double Nanoseconds[3];
};

std::string OneLine(std::string Text) {
    for (char& c : Text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return Text;
}

// One measurement of the selected entry. With a Recorder the shortest repeats also become
// nanoseconds per call: 50,000 ticks at 10,000,000 per second are 5 ms, which over 1,000,000 calls
// is 5 ns.
TRepetition Measure(TRepeatRecorder* Recorder) {
    if (Recorder != nullptr)
        Recorder->Clear();
    TRepetition repetition{MeasureCurrentCandidate()};
    if (repetition.Result.Failed || Recorder == nullptr)
        return repetition;
    std::vector<std::int64_t> ticks = Recorder->FastestTicks();
    // The last three frequency requests are the three sub-benchmarks'.
    if (ticks.size() < 3 || Recorder->Frequency() <= 0)
        throw std::logic_error("the sub-benchmarks' repeats were not recorded");
    ticks.erase(ticks.begin(), ticks.end() - 3);
    for (int sub = 1; sub <= 3; ++sub)
        repetition.Nanoseconds[sub - 1] = static_cast<double>(ticks[sub - 1]) * 1e9 /
                                          static_cast<double>(Recorder->Frequency()) /
                                          static_cast<double>(CallsPerRepeat(sub, NoOfRuns()));
    return repetition;
}

// The request's parameters: "RUNS REPETITIONS VALIDATE-FIRST TIMES".
std::string FormatRequest(const TMeasuringRequest& Request) {
    return std::to_string(Request.Runs) + ' ' + std::to_string(Request.Repetitions) + ' ' +
           (Request.ValidateFirst ? '1' : '0') + ' ' + (Request.Times ? '1' : '0');
}

// "1000 3 1 0" reads as 1,000 passes, three repetitions, validation first and no times; fewer than
// four numbers throw.
TMeasuringRequest ParseRequest(const std::string& Parameters) {
    std::istringstream in(Parameters);
    TMeasuringRequest request;
    int validateFirst = 0;
    int times = 0;
    if (!(in >> request.Runs >> request.Repetitions >> validateFirst >> times))
        throw std::invalid_argument("unreadable measuring request \"" + Parameters + "\"");
    request.ValidateFirst = validateFirst != 0;
    request.Times = times != 0;
    return request;
}

std::string Job(int Index, const std::string& Parameters) {
    return FormatMeasuringAnswer(MeasureEntry(Index, ParseRequest(Parameters)));
}

} // namespace

// A failed repetition is kept as the last element, so callers see its message and know that
// everything before it succeeded.
std::vector<TRepetition> MeasureRepetitions(unsigned Repetitions, TRepeatRecorder* Recorder) {
    std::vector<TRepetition> runs;
    while (runs.size() < Repetitions) {
        runs.push_back(Measure(Recorder));
        if (runs.back().Result.Failed)
            break;
    }
    return runs;
}

// The contract check runs only after the suite has passed, so a routine failing both reports the
// suite's reason.
std::string MeasuringGateReason() {
    const TSuiteVerdict suite = ValidateWithReason();
    if (!suite.Passed)
        return suite.Message;
    const TContractViolation violation = FirstContractViolation(StrCopyFunction);
    if (!violation.Check.empty())
        return violation.Check + ": " + violation.Message;
    return std::string();
}

// The order matters: the entry must be selected before the gate, which tests StrCopyFunction, and
// the passes set before measuring, since Measure divides by a call count taken from NoOfRuns.
// Repetitions 0 still measures once, so a passed gate leaves at least one run, which
// ReadMeasuringAnswer insists on.
TMeasuringAnswer MeasureEntry(int Index, const TMeasuringRequest& Request) {
    TMeasuringAnswer answer;
    SelectEntry(Index);
    if (Request.ValidateFirst)
        if (const std::string reason = MeasuringGateReason(); !reason.empty()) {
            answer.GateFailure = OneLine(reason);
            return answer;
        }
    SetNoOfRuns(Request.Runs);
    TBenchmarkDataScope data;
    if (Request.Times) {
        // Puts the previous counter back when this block ends, before the data scope closes.
        TRepeatRecorder recorder;
        answer.Runs = MeasureRepetitions(std::max(1u, Request.Repetitions), &recorder);
    } else {
        answer.Runs = MeasureRepetitions(std::max(1u, Request.Repetitions), nullptr);
    }
    for (TRepetition& r : answer.Runs)
        r.Result.Message = OneLine(r.Result.Message);
    return answer;
}

std::string FormatMeasuringAnswer(const TMeasuringAnswer& Answer) {
    TRecordFrames frames;
    if (Answer.GateFailure)
        frames.Add(GateFailureRecord, std::vector<std::string>{*Answer.GateFailure});
    for (const TRepetition& r : Answer.Runs) {
        const TRepetitionHead head{
            r.Result.Failed ? 1 : 0, r.Result.Sub1,
            r.Result.Sub2,           r.Result.Sub3,
            r.Result.Bench,          {r.Nanoseconds[0], r.Nanoseconds[1], r.Nanoseconds[2]}};
        frames.Add(
            RepetitionRecord,
            {std::string(reinterpret_cast<const char*>(&head), sizeof head), r.Result.Message});
    }
    return frames.Bytes();
}

// Anything unexpected rejects the whole answer: an incomplete frame sequence, an unknown kind, or
// a repetition shorter than its head.
std::optional<TMeasuringAnswer> ReadMeasuringAnswer(const std::string& Bytes) {
    TMeasuringAnswer answer;
    const TFrames frames = ReadFrames(Bytes);
    if (!frames.Whole)
        return std::nullopt;
    for (const TFrame& frame : frames.Records) {
        if (frame.Kind == GateFailureRecord) {
            answer.GateFailure = frame.Bytes;
        } else if (frame.Kind == RepetitionRecord &&
                   frame.Bytes.size() >= sizeof(TRepetitionHead)) {
            TRepetitionHead head;
            // Copied out because the bytes in the string need not be aligned for the struct.
            std::memcpy(&head, frame.Bytes.data(), sizeof head);
            TRepetition r{TBenchmarkResult{head.Failed != 0, head.Sub1, head.Sub2, head.Sub3,
                                           head.Bench, frame.Bytes.substr(sizeof head)}};
            for (int sub = 0; sub < 3; ++sub)
                r.Nanoseconds[sub] = head.Nanoseconds[sub];
            answer.Runs.push_back(r);
        } else {
            return std::nullopt;
        }
    }
    // Equal truth values mean that both are present or neither is.
    if (answer.GateFailure.has_value() == !answer.Runs.empty())
        return std::nullopt; // either the validation's failure or the measurements
    return answer;
}

const char* const MeasuringJobName = "benchmark";

const TWorkerJobs& MeasuringWorkerJobs() {
    static const TWorkerJobs jobs = {{{MeasuringJobName, &Job}}, {}};
    return jobs;
}

// Ends in one of three ways: Failure when the worker gave no usable answer, Completed with a gate
// failure or a failed repetition, or Completed with figures that passed the checks below.
TMeasuredInWorker MeasureInWorker(int Index, const TMeasuringRequest& Request) {
    // What the worker answers stands only as far as this process confirms it: the copies of its
    // own sample of the suite's cases after a validation, every timed repeat's copies, and each
    // reported time against this process's own clock around the repeats.
    TConfirmationArea area;
    // The shared area must be filled before the job starts, since the worker uses it while it
    // runs.
    if (Request.ValidateFirst)
        area.Prepare(SuiteConfirmationSample(ConfirmationRandom()), ConfirmationRandom());
    PrepareRepeatChecks(area.RepeatSection(), ConfirmationRandom());
    TRepeatWatch watch(area.RepeatSection());
    const TEntryJobResult job =
        RunEntryJobSharing(MeasuringJobName, Index, area, FormatRequest(Request));
    watch.Stop();
    TMeasuredInWorker measured;
    if (!job.Completed) {
        measured.Failure = job.Failure;
        return measured;
    }
    std::optional<TMeasuringAnswer> answer = ReadMeasuringAnswer(job.Answer);
    if (!answer) {
        measured.Failure = "unreadable answer from its worker";
        measured.Unreadable = true;
        return measured;
    }
    measured.Completed = true;
    measured.Answer = std::move(*answer);
    if (measured.Answer.GateFailure)
        return measured;
    if (Request.ValidateFirst) {
        // A copy the parent cannot confirm is turned into a gate failure without runs, the same
        // shape as a routine that failed validation in the worker.
        if (const std::string reason = area.Confirm(); !reason.empty()) {
            measured.Unconfirmed = EntryName(Index) + ' ' + reason;
            measured.Answer.GateFailure = measured.Unconfirmed;
            measured.Answer.Runs.clear();
            return measured;
        }
    }
    std::vector<TRepetition>& runs = measured.Answer.Runs;
    // MeasureRepetitions stops at the first failure, so a failed repetition comes last and the
    // first counted runs are the ones with figures to check.
    const auto counted = static_cast<unsigned>(std::count_if(
        runs.begin(), runs.end(), [](const TRepetition& R) { return !R.Result.Failed; }));
    if (counted == 0)
        return measured;
    std::string reason = ConfirmRepeatChecks(area.RepeatSection(), counted);
    // The figures themselves against the parent's clock: the fastest repeat's seconds, from its
    // recorded time, else from its score (the seconds times the scale, rounded: the repeat took
    // less than half a point more).
    const std::uint32_t scales[3] = {SUBBENCH1SCALE, SUBBENCH2SCALE, SUBBENCH3SCALE};
    for (unsigned r = 0; r < counted && r < MaxCheckedRepetitions && reason.empty(); ++r) {
        const TBenchmarkResult& result = runs[r].Result;
        const std::uint32_t scores[3] = {result.Sub1, result.Sub2, result.Sub3};
        for (int sub = 1; sub <= 3 && reason.empty(); ++sub) {
            // The per-call time is multiplied by the same CallsPerRepeat that Measure divided by,
            // which gives the whole repeat's seconds back. From a score of 99 at a scale of 10 it
            // would be 99.5 / 10 = 9.95 s.
            const double seconds = Request.Times
                                       ? runs[r].Nanoseconds[sub - 1] * 1e-9 *
                                             static_cast<double>(CallsPerRepeat(sub, Request.Runs))
                                       : (scores[sub - 1] + 0.5) / scales[sub - 1];
            reason = BoundByTheParentsClock(watch, r, sub, seconds);
        }
    }
    if (!reason.empty()) {
        measured.Unconfirmed = EntryName(Index) + ' ' + reason;
        // One unconfirmed figure discards every repetition, including those that had passed.
        runs = {TRepetition{TBenchmarkResult{true, 0, FailedScore, FailedScore, FailedScore,
                                             measured.Unconfirmed}}};
    }
    return measured;
}
