#include "bench/ComparisonWorkers.h"

#include "bench/ComparisonRecords.h"
#include "bench/ComparisonTurns.h"
#include "bench/SubBenchmarks.h"
#include "candidates/OwnRoutines.h"
#include "platform/FaultGuard.h"
#include "platform/WallLimit.h"
#include "workers/ComparisonWatch.h"
#include "workers/ForkedWorkers.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// In a worker: loads the code of the own routines among Entries (only entry Only when it is not
// -1), never in the caller, then confines the worker before their first call.
void LoadOwnRoutines(std::vector<TComparisonEntry>& Entries, int Only = -1) {
    AllowOwnRoutineLoading();
    {
        // Every routine of the turn is loaded before the worker is confined, which loads nothing.
        TOwnRoutineBatch batch;
        for (std::size_t e = 0; e < Entries.size(); ++e) {
            TComparisonEntry& entry = Entries[e];
            if (entry.Routine != nullptr || entry.OwnEntry < 0 || (Only >= 0 && int(e) != Only))
                continue;
            TWorkerWatch::MarkStep(static_cast<int>(e));
            try {
                entry.Routine = EntryRoutine(entry.OwnEntry);
            } catch (const std::exception& Failure) {
                throw EComparisonFailure(entry.Name + ": " + Failure.what(), static_cast<int>(e));
            }
        }
    }
    try {
        ConfineLoadedOwnRoutines();
    } catch (const std::exception& Failure) {
        int own = Only;
        for (std::size_t e = 0; own < 0 && e < Entries.size(); ++e)
            if (Entries[e].OwnEntry >= 0)
                own = static_cast<int>(e);
        throw EComparisonFailure(Failure.what(), std::max(own, 0));
    }
    TWorkerWatch::MarkStep(-1);
}

// Sends a worker's records through Fd at once and ends the worker: exit code 0 when all of
// them went, 1 when not.
[[noreturn]] void SendAndExit(int Fd, const TRecordWriter& Records) {
    const std::string& bytes = Records.Bytes();
    ::_exit(WriteAll(Fd, bytes.data(), bytes.size()) ? 0 : 1);
}

// What a worker's routine did to its process, as the failure names it: "<name>: <name> ended
// its process (exit code 0)", "<name>: <name> did not return within 300 seconds".
EComparisonFailure RoutineEndedWorker(const std::vector<TComparisonEntry>& Entries, int Entry,
                                      const TForkedOutcome& Outcome, std::chrono::seconds Limit) {
    const std::string& name = Entries[static_cast<std::size_t>(Entry)].Name;
    const std::string did = Outcome.TimedOut
                                ? name + " did not return within " + WallLimitText(Limit)
                                : name + " ended its process (" + Outcome.End.Text() + ")";
    return EComparisonFailure(name + ": " + did, Entry);
}

// True when a worker that was running entry Entry (-1: between routines) ran only catalogue
// code: that entry is one, or, between routines, every entry is (an own routine's code may have
// left something running behind). Such a worker cannot be ended by the code it ran.
bool RanOnlyCatalogueCode(const std::vector<TComparisonEntry>& Entries, int Entry) {
    if (Entry >= 0 && Entry < static_cast<int>(Entries.size()))
        return Entries[static_cast<std::size_t>(Entry)].Catalogue;
    return std::all_of(Entries.begin(), Entries.end(),
                       [](const TComparisonEntry& E) { return E.Catalogue; });
}

// Raises what a closing record reports when it is a failure.
void RaiseFailure(const TClosingRecord& Closing) {
    if (Closing.Kind == TRecordKind::CounterFailed)
        throw EBenchmarkFailure(Closing.Message);
    if (Closing.Kind == TRecordKind::Failed)
        throw EComparisonFailure(Closing.Message, Closing.Entry);
}

// Records a worker's turns and placements as they are taken, to be sent after the last turn,
// so the pipe's reader never competes with the timing.
class TRecordingSink final : public TTurnSink {
public:
    explicit TRecordingSink(TRecordWriter& Records) : FRecords(Records) {}
    void Turn(int SubBenchmark, const TComparisonTurn& Turn) override {
        FRecords.Add(TTurnRecord{SubBenchmark, Turn});
    }
    void Placed(const TPlacementRecord& Placement) override { FRecords.Add(Placement); }

private:
    TRecordWriter& FRecords;
};

// A turns worker's process: loads the own routines, takes its turns, sends them with its span
// and how it ended.
[[noreturn]] void RunTurnsWorker(const TComparisonRequest& Request, const TWorkerPlan& Plan,
                                 int Fd) {
    TRecordWriter records;
    TClosingRecord closing;
    const std::int64_t started = MonotonicNanoseconds();
    TComparisonRequest request;
    try {
        request = Request;
        LoadOwnRoutines(request.Entries);
        TRecordingSink sink(records);
        TakeTurns(request, Plan, sink);
    } catch (const std::exception&) {
        closing = ClosingOfCurrentException();
    }
    records.Add(TSpanRecord{::sched_getcpu(), started, MonotonicNanoseconds()});
    records.Close(closing);
    SendAndExit(Fd, records);
}

// The calibration worker's process: loads the baseline when it is an own routine, finds its
// passes, sends them and how it ended.
[[noreturn]] void RunCalibrationWorker(const TComparisonRequest& Request, int Fd) {
    const int baseline = Request.Baseline;
    TRecordWriter records;
    TClosingRecord closing;
    try {
        std::vector<TComparisonEntry> entries = Request.Entries;
        LoadOwnRoutines(entries, baseline);
        TWorkerWatch::MarkStep(baseline);
        const TComparisonEntry& entry = entries[static_cast<std::size_t>(baseline)];
        TPassesRecord passes{};
        try {
            for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
                passes.Passes[sub - 1] =
                    CalibratePasses(sub, entry.Routine, Request.RepeatMilliseconds);
        } catch (const EProcessorFault& Fault) {
            throw EComparisonFailure(entry.Name + ": " + Fault.what(), baseline);
        }
        TWorkerWatch::MarkStep(-1);
        records.Add(passes);
    } catch (const std::exception&) {
        closing = ClosingOfCurrentException();
    }
    records.Close(closing);
    SendAndExit(Fd, records);
}

} // namespace

void TakeWorkerOutcome(const TForkedOutcome& Outcome, TComparisonResult& Result,
                       const TWorkerWatch& Watch) {
    const int worker = Outcome.Task;
    const TWorkerRecords records = ReadWorkerRecords(Outcome.Bytes);
    for (const TTurnRecord& t : records.Turns)
        Result.Turns[t.SubBenchmark - 1].push_back(t.Turn);
    for (const TPlacementRecord& p : records.Placements)
        NotePlacement(Result, worker, p);
    if (records.Span)
        Result.Spans[static_cast<std::size_t>(worker)] =
            TWorkerSpan{Outcome.Cpu, records.Span->SeenCpu, records.Span->Start, records.Span->End};
    if (records.Closing)
        RaiseFailure(*records.Closing);
    const bool whole = records.Closing && Outcome.Exited && Outcome.ExitCode == 0;
    if (whole)
        return;
    const int entry = Watch.Entry(worker);
    if (entry >= 0 && entry < static_cast<int>(Result.Entries.size()))
        throw RoutineEndedWorker(Result.Entries, entry, Outcome, Watch.Limit());
    throw EComparisonFailure(
        "Worker process " + std::to_string(worker + 1) + " ended without its results" +
        (Outcome.TimedOut      ? " (killed after its time limit)"
         : Outcome.Signal != 0 ? " (signal " + std::to_string(Outcome.Signal) + ")"
                               : ""));
}

void CalibrateInWorker(const TComparisonRequest& Request,
                       std::uint32_t (&Passes)[ComparisonSubBenchmarks]) {
    TWorkerWatch watch(1);
    // The baseline's worker ended from outside is started once more; the second time the
    // comparison cannot be finished.
    for (int attempt = 1;; ++attempt) {
        bool outside = false;
        watch.Restart(0);
        RunForkedWorkers(
            1, 1, static_cast<double>(watch.Limit().count()),
            [&](int, int Fd) {
                watch.Enter(0);
                RunCalibrationWorker(Request, Fd);
            },
            [&](const TForkedOutcome& Outcome) {
                const TWorkerRecords records = ReadWorkerRecords(Outcome.Bytes);
                const bool whole = records.Closing && Outcome.Exited && Outcome.ExitCode == 0;
                if (whole)
                    RaiseFailure(*records.Closing);
                if (!whole || !records.Passes) {
                    const int entry = watch.Entry(0);
                    if (EndedFromOutside(Outcome) && RanOnlyCatalogueCode(Request.Entries, entry)) {
                        outside = true;
                        return;
                    }
                    if (entry >= 0)
                        throw RoutineEndedWorker(Request.Entries, entry, Outcome, watch.Limit());
                    throw EComparisonFailure(
                        "The calibration's worker process ended without its results (" +
                        Outcome.End.Text() + ")");
                }
                for (int sub = 0; sub < ComparisonSubBenchmarks; ++sub)
                    Passes[sub] = records.Passes->Passes[sub];
            },
            [&](int) { return watch.Stalled(0); });
        if (!outside)
            return;
        if (attempt == 2)
            throw EComparisonNotJudged(
                "The calibration's worker process was ended by a signal from outside, twice",
                {Request.Baseline});
    }
}

void TakeTurnsInWorkers(const TComparisonRequest& Request, TComparisonResult& Result,
                        double SecondsPerSubBenchmark, const std::function<void(int)>& Arrived) {
    TWorkerWatch watch(Result.Workers);
    // A routine that stops returning is found by its worker's steps stopping (Stalled); the
    // whole worker's bound is only a backstop far beyond its share of the time.
    const double limit = static_cast<double>(watch.Limit().count()) + 60 +
                         10 * SecondsPerSubBenchmark * ComparisonSubBenchmarks;
    int done = 0;
    // Workers ended from outside are started once more, after the others, on the same plans;
    // ended from outside again, the comparison cannot be finished.
    std::vector<int> again;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const std::vector<int> tasks = again;
        again.clear();
        const int count = attempt == 1 ? Result.Workers : static_cast<int>(tasks.size());
        const auto worker = [&](int Task) {
            return attempt == 1 ? Task : tasks[static_cast<std::size_t>(Task)];
        };
        for (int task = 0; task < count; ++task)
            watch.Restart(worker(task));
        RunForkedWorkers(
            count, Result.Jobs, limit,
            [&](int Task, int Fd) {
                const int w = worker(Task);
                watch.Enter(w);
                RunTurnsWorker(
                    Request, WorkerPlan(Request, w, SecondsPerSubBenchmark, Result.PassesPerRepeat),
                    Fd);
            },
            [&](const TForkedOutcome& Outcome) {
                TForkedOutcome outcome = Outcome;
                outcome.Task = worker(Outcome.Task);
                if (EndedFromOutside(outcome) &&
                    RanOnlyCatalogueCode(Request.Entries, watch.Entry(outcome.Task))) {
                    again.push_back(outcome.Task);
                    return;
                }
                TakeWorkerOutcome(outcome, Result, watch);
                Arrived(++done);
            },
            [&](int Task) { return watch.Stalled(worker(Task)); });
        if (again.empty())
            return;
    }
    std::vector<int> entries;
    for (std::size_t e = 0; e < Request.Entries.size(); ++e)
        entries.push_back(static_cast<int>(e));
    throw EComparisonNotJudged("Measuring worker process " + std::to_string(again.front() + 1) +
                                   " was ended by a signal from outside, twice",
                               entries);
}
