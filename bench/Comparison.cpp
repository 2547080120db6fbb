#include "Comparison.h"

#include "BenchmarkData.h"
#include "CodePlacement.h"
#include "FaultGuard.h"
#include "OwnRoutines.h"
#include "PerformanceCounter.h"
#include "ProcessHelper.h"
#include "SubBenchmarkFrame.h"
#include "WallLimit.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <map>
#include <system_error>
#include <utility>

double SubBenchmarkCalls(int SubBenchmark, std::uint32_t Passes) {
    return SubBenchmarkDescriptor(SubBenchmark).CallsPerRepeat(Passes);
}

std::uint32_t SubBenchmarkScale(int SubBenchmark) {
    return SubBenchmarkDescriptor(SubBenchmark).Scale;
}

TTurnOrder::TTurnOrder(int Count, std::uint64_t Seed) : Order(Count), Random(Seed) {
    for (int i = 0; i < Count; ++i)
        Order[i] = i;
}

const std::vector<int>& TTurnOrder::NextRound() {
    std::shuffle(Order.begin(), Order.end(), Random);
    return Order;
}

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point Start) {
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// Where the thread stands with the scheduler: its processor and its context switches so far
// (one vDSO call and one system call, about a microsecond against a repeat of milliseconds).
struct TSchedulingMark {
    int Cpu;
    long Switches;
    bool operator==(const TSchedulingMark&) const = default;
};

TSchedulingMark SchedulingMark() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return {::sched_getcpu(), usage.ru_nvcsw + usage.ru_nivcsw};
}

// Every worker sees at least this many rounds per sub-benchmark, whatever the budget: fewer
// would leave the interval to a handful of repeats.
constexpr int MinimumRounds = 5;

struct TWorkerPlan {
    int Worker;
    double SecondsPerSubBenchmark;
    const std::uint32_t* Passes; // per sub-benchmark
    std::uint64_t Seed;
};

std::uint32_t PageOffset(TStrCopyFunction Routine) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Routine) % 4096);
}

// The routines the worker runs. Where the request asks for it, every entry that has a code
// length runs from a copy, all of them at the same place within their pages (slot k: 16 k
// bytes plus the entry's own address modulo 16), so that in each worker the entries differ only
// in their code and entry offset, never in where the linker happened to put them. The slot
// changes from worker to worker: its value modulo 4 (the copy's place within a 64-byte line)
// cycles with the worker's number, the rest is drawn from the worker's seed.
std::vector<TStrCopyFunction> PlaceRoutines(const TComparisonRequest& Request,
                                            const TWorkerPlan& Plan, TCodePlacement& Placement) {
    const auto copied = [&](const TComparisonEntry& e) {
        return Request.PlaceCode && e.CodeLength > 0;
    };
    std::uint32_t slots = 0;
    for (const TComparisonEntry& e : Request.Entries)
        if (copied(e)) {
            const std::uint32_t n = TCodePlacement::Slots(e.Routine, e.CodeLength);
            slots = slots == 0 ? n : std::min(slots, n);
        }
    std::uint32_t slot = 0;
    if (slots > 0) {
        std::mt19937_64 random(Plan.Seed * 0x9E3779B97F4A7C15ULL + 17);
        const std::uint32_t line = static_cast<std::uint32_t>(Plan.Worker) % 4;
        slot = slots > line ? line + 4 * std::uniform_int_distribution<std::uint32_t>(
                                             0, (slots - 1 - line) / 4)(random)
                            : std::uniform_int_distribution<std::uint32_t>(0, slots - 1)(random);
    }
    std::vector<TStrCopyFunction> routines;
    for (const TComparisonEntry& e : Request.Entries)
        routines.push_back(copied(e) ? Placement.Place(e.Routine, e.CodeLength, slot) : e.Routine);
    return routines;
}

// Takes the worker's turns of all three sub-benchmarks; Turn receives each as it is taken,
// Placed the routines' places first (entry, page offset) and then the stack's (-1, offset).
// Never inlined: its frame, and with it every call it makes, must lie below the shifted part
// of the caller's frame.
template <class TTurnSink, class TPlacementSink>
[[gnu::noinline]] void TakeTurnsHere(const TComparisonRequest& Request, const TWorkerPlan& Plan,
                                     TTurnSink&& Turn, TPlacementSink&& Placed) {
    const TPerformanceCounter counter = CurrentPerformanceCounter();
    const int count = static_cast<int>(Request.Entries.size());
    int current = -1;
    Placed(-1, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&current) % 4096));
    // Made outside the guard: a fault ends its body without running the body's destructors.
    TCodePlacement placement;
    std::vector<TStrCopyFunction> routines;
    try {
        routines = PlaceRoutines(Request, Plan, placement);
    } catch (const std::runtime_error& Failure) {
        throw EComparisonFailure(Failure.what());
    }
    for (int e = 0; e < count; ++e)
        Placed(e, PageOffset(routines[static_cast<std::size_t>(e)]));
    std::vector<TTurnOrder> orders;
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        orders.emplace_back(count, Plan.Seed * 31 + static_cast<std::uint64_t>(sub));
    try {
        GuardProcessorFaults([&] {
            for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
                TTurnOrder& order = orders[static_cast<std::size_t>(sub - 1)];
                const TClock::time_point start = TClock::now();
                for (int round = 0;
                     round < MinimumRounds || SecondsSince(start) < Plan.SecondsPerSubBenchmark;
                     ++round) {
                    const std::vector<int>& entries = order.NextRound();
                    for (int position = 0; position < count; ++position) {
                        current = entries[position];
                        StrCopyFunction = routines[static_cast<std::size_t>(current)];
                        PrepareSubBenchmarkRepeat(sub);
                        std::int64_t startCount, endCount;
                        const TSchedulingMark before = SchedulingMark();
                        if (!counter.QueryCounter(&startCount))
                            throw EBenchmarkFailure("QueryPerformanceCounter failed");
                        RunSubBenchmarkBody(sub, Plan.Passes[sub - 1]);
                        if (!counter.QueryCounter(&endCount))
                            throw EBenchmarkFailure("QueryPerformanceCounter failed");
                        const TSchedulingMark after = SchedulingMark();
                        const auto ticks =
                            static_cast<std::int64_t>(static_cast<std::uint64_t>(endCount) -
                                                      static_cast<std::uint64_t>(startCount));
                        if (ticks < 0)
                            throw EBenchmarkFailure("Tick counter wrapped around");
                        Turn(sub, TComparisonTurn{Plan.Worker, round, position, current, ticks,
                                                  !(before == after)});
                    }
                }
            }
        });
    } catch (const EProcessorFault& Fault) {
        throw EComparisonFailure(Request.Entries[current].Name + ": " + Fault.what());
    }
}

// TakeTurnsHere on a stack moved down by a multiple of 16 bytes below a page drawn from the
// worker's seed, where the request places code afresh. Forked workers inherit the caller's
// stack, so without the shift every worker of a run would meet the same stack offset: where the
// return addresses and saved registers lie relative to the strings within a page decides part
// of a routine's speed, and it would then differ from run to run (address-space randomisation
// moves the program's stack in 16-byte steps) but never within one.
template <class TTurnSink, class TPlacementSink>
void TakeTurns(const TComparisonRequest& Request, const TWorkerPlan& Plan, TTurnSink&& Turn,
               TPlacementSink&& Placed) {
    std::size_t shift = 0;
    if (Request.PlaceCode) {
        std::mt19937_64 random(Plan.Seed * 0xD1B54A32D192ED03ULL + 5);
        shift = 16 * std::uniform_int_distribution<std::size_t>(0, 255)(random);
    }
    volatile char* pad = static_cast<char*>(__builtin_alloca(shift + 16));
    pad[0] = 0;
    TakeTurnsHere(Request, Plan, Turn, Placed);
    // Keeps the shifted frame alive until the turns are done.
    asm volatile("" : : "r"(pad) : "memory");
}

// What a worker process sends back through its pipe: turns, then one closing record.
struct TWireRecord {
    // 0 a turn, 1 done, 2 failed (message of Length bytes follows), 3 counter failed (message
    // follows), 4 a placement (Turn.Entry, or the stack for -1, at page offset Length)
    std::int32_t Kind;
    std::int32_t SubBenchmark;
    TComparisonTurn Turn;
    std::int32_t Length;
};

int RunWorkerChild(const TComparisonRequest& Request, const TWorkerPlan& Plan, int Fd) {
    // The parent may be gone; a failed write then ends the child instead of a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<TWireRecord> records;
    TWireRecord closing{1, 0, {}, 0};
    std::string message;
    try {
        TakeTurns(
            Request, Plan,
            [&](int Sub, const TComparisonTurn& Turn) {
                records.push_back(TWireRecord{0, Sub, Turn, 0});
            },
            [&](int Entry, std::uint32_t Offset) {
                TComparisonTurn turn{};
                turn.Entry = Entry;
                records.push_back(TWireRecord{4, 0, turn, static_cast<std::int32_t>(Offset)});
            });
    } catch (const EBenchmarkFailure& Failure) {
        closing.Kind = 3;
        message = Failure.what();
    } catch (const std::exception& Failure) {
        closing.Kind = 2;
        message = Failure.what();
    }
    closing.Length = static_cast<std::int32_t>(message.size());
    // Sent only after the last turn, so the pipe's reader never competes with the timing.
    const bool sent = WriteAll(Fd, records.data(), records.size() * sizeof(TWireRecord)) &&
                      WriteAll(Fd, &closing, sizeof closing) &&
                      WriteAll(Fd, message.data(), message.size());
    return sent ? 0 : 1;
}

void NotePlacement(TComparisonResult& Result, int Worker, int Entry, std::uint32_t Offset) {
    if (Entry < 0)
        Result.StackOffsets[std::size_t(Worker)] = Offset;
    else
        Result.Placements[std::size_t(Worker)][std::size_t(Entry)] = Offset;
}

// Runs one worker's turns in a child process (ProcessHelper.h: its own process group, ended
// with this one) and collects them. Every read is bounded: by the worker's planned time plus the
// wall-clock limit of one entry (WallLimit.h), after which the worker is killed.
void RunWorkerProcess(const TComparisonRequest& Request, const TWorkerPlan& Plan,
                      TComparisonResult& Result) {
    const TDeadline deadline =
        TClock::now() +
        std::chrono::ceil<std::chrono::milliseconds>(
            std::chrono::duration<double>(Plan.SecondsPerSubBenchmark * ComparisonSubBenchmarks)) +
        EntryWallLimit();
    TChild child;
    try {
        child = ForkChild([&] { return RunWorkerChild(Request, Plan, ChildAnswerFd); },
                          TChildOptions{false});
    } catch (const std::system_error& Failure) {
        throw EComparisonFailure(std::string("Cannot start a worker process: ") + Failure.what());
    }
    child.CloseRequests();
    TWireRecord record;
    int closingKind = -1;
    std::string message;
    TReadStatus status;
    while ((status = ReadAllBefore(child.Answers(), &record, sizeof record, deadline)) ==
           TReadStatus::Done) {
        if (record.Kind == 0) {
            Result.Turns[record.SubBenchmark - 1].push_back(record.Turn);
            continue;
        }
        if (record.Kind == 4) {
            NotePlacement(Result, Plan.Worker, record.Turn.Entry,
                          static_cast<std::uint32_t>(record.Length));
            continue;
        }
        closingKind = record.Kind;
        message.resize(static_cast<std::size_t>(std::max(record.Length, 0)));
        if (ReadAllBefore(child.Answers(), message.data(), message.size(), deadline) !=
            TReadStatus::Done)
            message = "(message lost)";
        break;
    }
    const TChildEnd end =
        status == TReadStatus::TimedOut ? child.Kill() : child.Wait(DeadlineIn(EntryWallLimit()));
    if (closingKind == 3)
        throw EBenchmarkFailure(message);
    if (closingKind == 2)
        throw EComparisonFailure(message);
    if (status == TReadStatus::TimedOut)
        throw EComparisonFailure("Worker process " + std::to_string(Plan.Worker + 1) +
                                 " did not finish within " + WallLimitText(EntryWallLimit()) +
                                 " after its planned time");
    if (closingKind != 1 || !end.ExitedWith(0))
        throw EComparisonFailure("Worker process " + std::to_string(Plan.Worker + 1) +
                                 " ended without its results (" + end.Text() + ")");
}

void CheckRequest(const TComparisonRequest& Request) {
    if (Request.Entries.empty())
        throw std::invalid_argument("A comparison needs at least one entry");
    if (Request.Baseline < 0 || Request.Baseline >= static_cast<int>(Request.Entries.size()))
        throw std::invalid_argument("The baseline is not one of the entries");
    for (const TComparisonEntry& e : Request.Entries)
        if (e.Routine == nullptr)
            throw std::invalid_argument("Entry " + e.Name + " has no routine");
    if (!(Request.BudgetSeconds > 0))
        throw std::invalid_argument("The budget must be a positive number of seconds");
    if (Request.Workers < 1)
        throw std::invalid_argument("A comparison needs at least one worker");
    if (!(Request.RepeatMilliseconds > 0))
        throw std::invalid_argument("The short repeat must last a positive time");
}

} // namespace

TComparisonResult RunComparison(const TComparisonRequest& Request) {
    CheckRequest(Request);
    TComparisonResult result;
    result.Entries = Request.Entries;
    result.Baseline = Request.Baseline;
    result.Workers = Request.Workers;
    result.Estimator = Request.Estimator;
    result.Tolerance = Request.Tolerance;
    result.NoiseLimit = Request.NoiseLimit;
    result.BusyLimit = Request.BusyLimit;
    result.CodePlaced = Request.PlaceCode;
    result.Placements.assign(static_cast<std::size_t>(Request.Workers),
                             std::vector<std::uint32_t>(Request.Entries.size(), 0));
    result.StackOffsets.assign(static_cast<std::size_t>(Request.Workers), 0);
    if (!CurrentPerformanceCounter().QueryFrequency(&result.Frequency))
        throw EBenchmarkFailure("QueryPerformanceFrequency failed");

    const double perWorker = Request.BudgetSeconds * static_cast<double>(Request.Entries.size()) /
                             static_cast<double>(Request.Workers);
    const TStrCopyFunction saved = StrCopyFunction;
    const TClock::time_point start = TClock::now();
    try {
        const TComparisonEntry& baseline = Request.Entries[std::size_t(Request.Baseline)];
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            try {
                result.PassesPerRepeat[sub - 1] =
                    CalibratePasses(sub, baseline.Routine, Request.RepeatMilliseconds);
            } catch (const EProcessorFault& Fault) {
                throw EComparisonFailure(baseline.Name + ": " + Fault.what());
            }
            result.CallsPerRepeat[sub - 1] =
                SubBenchmarkCalls(sub, result.PassesPerRepeat[sub - 1]);
        }
        for (int worker = 0; worker < Request.Workers; ++worker) {
            const TWorkerPlan plan{worker, perWorker, result.PassesPerRepeat,
                                   Request.Seed * 1000003 + static_cast<std::uint64_t>(worker)};
            if (Request.Workers == 1)
                TakeTurns(
                    Request, plan,
                    [&](int Sub, const TComparisonTurn& Turn) {
                        result.Turns[Sub - 1].push_back(Turn);
                    },
                    [&](int Entry, std::uint32_t Offset) {
                        NotePlacement(result, 0, Entry, Offset);
                    });
            else
                RunWorkerProcess(Request, plan, result);
            if (Request.Progress)
                Request.Progress(
                    TComparisonProgress{worker + 1, Request.Workers, SecondsSince(start),
                                        perWorker * ComparisonSubBenchmarks * Request.Workers});
        }
    } catch (...) {
        StrCopyFunction = saved;
        throw;
    }
    StrCopyFunction = saved;
    result.ElapsedSeconds = SecondsSince(start);
    EvaluateComparison(result, Request.Resamples, Request.Seed);
    return result;
}

TComparisonEntry ComparisonEntryOf(int Index) {
    const TStrCopyFunction routine = EntryRoutine(Index);
    return TComparisonEntry{EntryName(Index), routine, AlignmentDigit(routine),
                            IsOwnRoutine(Index) ? 0 : EntryCodeLength(Index)};
}

std::uint32_t CalibratePasses(int SubBenchmark, TStrCopyFunction Routine, double Milliseconds) {
    const TPerformanceCounter counter = CurrentPerformanceCounter();
    std::int64_t frequency;
    if (!counter.QueryFrequency(&frequency))
        throw EBenchmarkFailure("QueryPerformanceFrequency failed");
    const double target = Milliseconds * 1e-3 * static_cast<double>(frequency);
    const TStrCopyFunction saved = StrCopyFunction;
    StrCopyFunction = Routine;
    std::uint32_t passes = 1;
    double ticks = 0;
    try {
        GuardProcessorFaults([&] {
            // Doubling until a trial lasts a quarter of the target keeps the estimate clear of
            // the counter's resolution and of the first calls' cold caches.
            const auto trial = [&] {
                PrepareSubBenchmarkRepeat(SubBenchmark);
                std::int64_t startCount, endCount;
                if (!counter.QueryCounter(&startCount))
                    throw EBenchmarkFailure("QueryPerformanceCounter failed");
                RunSubBenchmarkBody(SubBenchmark, passes);
                if (!counter.QueryCounter(&endCount))
                    throw EBenchmarkFailure("QueryPerformanceCounter failed");
                return static_cast<double>(endCount - startCount);
            };
            while (true) {
                ticks = trial();
                if (ticks * 4 >= target || passes >= NoOfRuns())
                    break;
                passes = std::min<std::uint32_t>(passes * 2, NoOfRuns());
            }
            // A trial the scheduler interrupted would make the repeats far too short on a busy
            // machine: the fastest of a few more at the same count is the machine's own pace.
            for (int extra = 0; extra < 4; ++extra)
                ticks = std::min(ticks, trial());
        });
    } catch (const EProcessorFault&) {
        StrCopyFunction = saved;
        throw;
    }
    StrCopyFunction = saved;
    const double perPass = std::max(ticks, 1.0) / passes;
    return static_cast<std::uint32_t>(
        std::clamp(std::llround(target / perPass), 1LL, static_cast<long long>(NoOfRuns())));
}

void EvaluateComparison(TComparisonResult& Result, int Resamples, std::uint64_t Seed) {
    const int count = static_cast<int>(Result.Entries.size());
    Result.Outcomes.assign(static_cast<std::size_t>(count) * ComparisonSubBenchmarks, {});
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        const double nsPerTick = 1e9 / static_cast<double>(Result.Frequency);
        const double calls = Result.CallsPerRepeat[sub - 1];
        // Rounds are identified by worker and round number; each holds one turn per entry.
        const std::vector<TComparisonTurn>& turns = Result.Turns[sub - 1];
        std::map<std::pair<int, int>, bool> disturbed;
        for (const TComparisonTurn& t : turns)
            disturbed[{t.Worker, t.Round}] |= t.Disturbed;
        std::size_t clean = 0;
        for (const auto& [key, d] : disturbed)
            clean += !d;
        std::size_t disturbedTurns = 0;
        for (const TComparisonTurn& t : turns)
            disturbedTurns += t.Disturbed;
        Result.DisturbedShare[sub - 1] =
            turns.empty() ? 0 : double(disturbedTurns) / double(turns.size());
        // On a machine so busy that hardly a round ran undisturbed, all rounds count: a wide
        // interval then says what the machine allows.
        const bool useAll = clean < std::size_t(MinimumRounds);
        std::map<std::pair<int, int>, std::vector<double>> rounds;
        for (const TComparisonTurn& t : turns) {
            if (!useAll && disturbed[{t.Worker, t.Round}])
                continue;
            std::vector<double>& round = rounds[{t.Worker, t.Round}];
            round.resize(static_cast<std::size_t>(count), -1);
            round[static_cast<std::size_t>(t.Entry)] =
                static_cast<double>(t.Ticks) * nsPerTick / calls;
        }
        for (int e = 0; e < count; ++e) {
            TEntryOutcome& o =
                Result.Outcomes[static_cast<std::size_t>(e) * ComparisonSubBenchmarks +
                                static_cast<std::size_t>(sub - 1)];
            o.Entry = e;
            o.SubBenchmark = sub;
            std::vector<TPairedRepeat> pairs;
            o.Disturbed = 0;
            std::map<int, std::vector<double>> byWorker;
            for (const TComparisonTurn& t : turns)
                if (t.Entry == e) {
                    if (!useAll && disturbed[{t.Worker, t.Round}]) {
                        ++o.Disturbed;
                        continue;
                    }
                    o.Times.push_back(static_cast<double>(t.Ticks) * nsPerTick / calls);
                    byWorker[t.Worker].push_back(o.Times.back());
                }
            std::vector<double> spreads;
            for (const auto& [worker, times] : byWorker)
                if (times.size() >= 3)
                    spreads.push_back(Summarise(times).RobustCv);
            o.WorkerSpread = spreads.empty() ? 0 : Median(spreads);
            for (const auto& [key, round] : rounds) {
                const double entry = round[static_cast<std::size_t>(e)];
                const double baseline = round[static_cast<std::size_t>(Result.Baseline)];
                if (entry >= 0 && baseline > 0)
                    pairs.push_back(TPairedRepeat{key.first, entry, baseline});
            }
            o.Summary = Summarise(o.Times);
            o.TimePerCall = Result.Estimator == TRatioEstimator::MinimumRatio ? o.Summary.Minimum
                                                                              : o.Summary.Median;
            const double fullRepeatTicks =
                o.TimePerCall * SubBenchmarkCalls(sub, NoOfRuns()) / nsPerTick;
            o.Score = SubBenchmarkScore(SubBenchmarkScale(sub), std::llround(fullRepeatTicks),
                                        Result.Frequency);
            o.Noisy = false;
            if (e == Result.Baseline) {
                o.Ratio = TRatioInterval{};
                o.Verdict = TVerdict::Baseline;
                o.Noisy = o.WorkerSpread > Result.NoiseLimit;
            } else if (pairs.empty()) {
                o.Ratio = TRatioInterval{};
                o.Verdict = TVerdict::Unclear;
            } else {
                o.Ratio = BootstrapRatio(pairs, Result.Estimator, Resamples,
                                         Seed * 7919 + static_cast<std::uint64_t>(e * 3 + sub));
                o.Verdict = DecideVerdict(o.Ratio.Low, o.Ratio.High, Result.Tolerance);
            }
        }
    }
}
