#include "Comparison.h"

#include "BenchmarkData.h"
#include "CodePlacement.h"
#include "ComparisonGate.h"
#include "FaultGuard.h"
#include "ForkedWorkers.h"
#include "OwnRoutines.h"
#include "PerformanceCounter.h"
#include "SubBenchmarkFrame.h"
#include "TimedRepeat.h"
#include "WallLimit.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <map>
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

TRoundPlan::TRoundPlan(int Count, int Baseline, int GroupSize, std::uint64_t Seed)
    : Count(Count), Baseline(Baseline), GroupSize(GroupSize), Random(Seed) {
    if (this->GroupSize <= 0 || this->GroupSize >= Count - 1) {
        this->GroupSize = 0;
        for (int i = 0; i < Count; ++i)
            Round.push_back(i);
        return;
    }
    for (int i = 0; i < Count; ++i)
        if (i != Baseline)
            Deck.push_back(i);
    Dealt = Deck.size();
}

const std::vector<int>& TRoundPlan::NextRound() {
    if (GroupSize > 0) {
        Round.assign(1, Baseline);
        while (static_cast<int>(Round.size()) <= GroupSize) {
            if (Dealt == Deck.size()) {
                std::shuffle(Deck.begin(), Deck.end(), Random);
                Dealt = 0;
            }
            const int next = Deck[Dealt++];
            // A reshuffle may deal an entry again that the round already holds.
            if (std::find(Round.begin(), Round.end(), next) == Round.end())
                Round.push_back(next);
        }
    }
    std::shuffle(Round.begin(), Round.end(), Random);
    return Round;
}

int TRoundPlan::RoundsPerCycle() const {
    if (GroupSize == 0)
        return 1;
    return static_cast<int>((Deck.size() + static_cast<std::size_t>(GroupSize) - 1) /
                            static_cast<std::size_t>(GroupSize));
}

namespace {

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point Start) {
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// What one worker process is doing, in memory shared with the caller: the request's entry whose
// routine it runs (-1 between routines) and a count of its steps (turns, trial runs, loads).
// Each slot has a cache line of its own, so that workers on different CPUs never share one.
struct alignas(64) TWatchSlot {
    std::atomic<std::int32_t> Entry;
    std::atomic<std::uint32_t> Steps;
};
static_assert(std::atomic<std::int32_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

// The slot of this process when it is a worker; null in the caller, where marking costs nothing.
TWatchSlot* OwnSlot = nullptr;

// Called before every step that runs an entry's code; two plain stores, far below a repeat.
inline void MarkStep(int Entry) {
    if (OwnSlot == nullptr)
        return;
    OwnSlot->Entry.store(Entry, std::memory_order_relaxed);
    OwnSlot->Steps.store(OwnSlot->Steps.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
}

// The slots of a run's workers, and the caller's view of their progress.
class TWorkerWatch {
public:
    explicit TWorkerWatch(int Workers)
        : FCount(Workers), FSize(sizeof(TWatchSlot) * static_cast<std::size_t>(Workers)),
          FSeen(static_cast<std::size_t>(Workers), 0),
          FSince(static_cast<std::size_t>(Workers), TClock::time_point::min()),
          FLimit(EntryWallLimit()) {
        FSlots = static_cast<TWatchSlot*>(
            ::mmap(nullptr, FSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        if (FSlots == MAP_FAILED)
            throw std::runtime_error(std::string("Cannot share memory with the workers: ") +
                                     std::strerror(errno));
        for (int w = 0; w < FCount; ++w) {
            new (&FSlots[w]) TWatchSlot{};
            FSlots[w].Entry.store(-1);
        }
    }
    ~TWorkerWatch() { ::munmap(FSlots, FSize); }
    TWorkerWatch(const TWorkerWatch&) = delete;
    TWorkerWatch& operator=(const TWorkerWatch&) = delete;

    // In worker Worker's process, first thing.
    void Enter(int Worker) { OwnSlot = &FSlots[Worker]; }
    // The entry worker Worker ran last (-1 when it was between routines).
    int Entry(int Worker) const { return FSlots[Worker].Entry.load(); }
    // True once worker Worker has taken no step for the wall-clock limit: its routine does not
    // return.
    bool Stalled(int Worker) {
        const std::size_t w = static_cast<std::size_t>(Worker);
        const std::uint32_t steps = FSlots[Worker].Steps.load();
        const TClock::time_point now = TClock::now();
        if (FSince[w] == TClock::time_point::min() || steps != FSeen[w]) {
            FSeen[w] = steps;
            FSince[w] = now;
            return false;
        }
        return now - FSince[w] > FLimit;
    }
    std::chrono::seconds Limit() const { return FLimit; }

private:
    int FCount;
    std::size_t FSize;
    TWatchSlot* FSlots = nullptr;
    std::vector<std::uint32_t> FSeen;
    std::vector<TClock::time_point> FSince;
    std::chrono::seconds FLimit;
};

// What a worker's routine did to its process, as the failure names it.
std::string WhatItDid(const std::string& Name, const TForkedOutcome& Outcome,
                      std::chrono::seconds Limit) {
    return Outcome.TimedOut ? Name + " did not return within " + WallLimitText(Limit)
                            : Name + " ended its process (" + Outcome.End.Text() + ")";
}

// In a worker: loads the code of the own routines among Entries (only entry Only when it is not
// -1), never in the caller.
void LoadOwnRoutines(std::vector<TComparisonEntry>& Entries, int Only = -1) {
    AllowOwnRoutineLoading();
    for (std::size_t e = 0; e < Entries.size(); ++e) {
        TComparisonEntry& entry = Entries[e];
        if (entry.Routine != nullptr || entry.OwnEntry < 0 || (Only >= 0 && int(e) != Only))
            continue;
        MarkStep(static_cast<int>(e));
        try {
            entry.Routine = EntryRoutine(entry.OwnEntry);
        } catch (const std::exception& Failure) {
            throw EComparisonFailure(entry.Name + ": " + Failure.what(), static_cast<int>(e));
        }
    }
    MarkStep(-1);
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
    std::vector<TRoundPlan> orders;
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        orders.emplace_back(count, Request.Baseline, Request.GroupSize,
                            Plan.Seed * 31 + static_cast<std::uint64_t>(sub));
    const int minimumRounds = std::max(MinimumRounds, orders[0].RoundsPerCycle());
    try {
        GuardProcessorFaults([&] {
            for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
                TRoundPlan& order = orders[static_cast<std::size_t>(sub - 1)];
                const TClock::time_point start = TClock::now();
                for (int round = 0;
                     round < minimumRounds || SecondsSince(start) < Plan.SecondsPerSubBenchmark;
                     ++round) {
                    const std::vector<int>& entries = order.NextRound();
                    for (int position = 0; position < static_cast<int>(entries.size());
                         ++position) {
                        current = entries[position];
                        MarkStep(current);
                        StrCopyFunction = routines[static_cast<std::size_t>(current)];
                        PrepareSubBenchmarkRepeat(sub);
                        const TSchedulingMark before = SchedulingMark();
                        const std::int64_t ticks = TimedRepeat(
                            counter, [&] { RunSubBenchmarkBody(sub, Plan.Passes[sub - 1]); });
                        const TSchedulingMark after = SchedulingMark();
                        Turn(sub, TComparisonTurn{Plan.Worker, round, position, current, ticks,
                                                  !(before == after)});
                    }
                }
            }
        });
    } catch (const EProcessorFault& Fault) {
        const TComparisonEntry& entry = Request.Entries[static_cast<std::size_t>(current)];
        const TStrCopyFunction routine = routines[static_cast<std::size_t>(current)];
        std::vector<TStrCopyFunction> copies;
        if (routine != entry.Routine)
            copies.push_back(routine);
        throw EComparisonFailure(entry.Name + ": " + NameCodeAddresses(Fault.what(), entry, copies),
                                 current);
    }
    MarkStep(-1);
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
    // follows), 4 a placement (Turn.Entry, or the stack for -1, at page offset Length), 5 the
    // worker's span (Turn.Entry its CPU at the end, Turn.Ticks its start, Turn.Round and
    // Turn.Position the high and low halves of its end)
    std::int32_t Kind;
    std::int32_t SubBenchmark;
    TComparisonTurn Turn;
    std::int32_t Length;
};

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

[[noreturn]] void RunWorkerChild(const TComparisonRequest& Request, const TWorkerPlan& Plan,
                                 int Fd) {
    std::vector<TWireRecord> records;
    TWireRecord closing{1, 0, {}, 0};
    closing.Turn.Entry = -1;
    std::string message;
    const std::int64_t started = MonotonicNanoseconds();
    TComparisonRequest request;
    try {
        request = Request;
        LoadOwnRoutines(request.Entries);
        TakeTurns(
            request, Plan,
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
    } catch (const EComparisonFailure& Failure) {
        closing.Kind = 2;
        closing.Turn.Entry = Failure.Entry;
        message = Failure.what();
    } catch (const std::exception& Failure) {
        closing.Kind = 2;
        message = Failure.what();
    }
    const auto ended = static_cast<std::uint64_t>(MonotonicNanoseconds());
    TComparisonTurn span{};
    span.Entry = ::sched_getcpu();
    span.Ticks = started;
    span.Round = static_cast<int>(static_cast<std::uint32_t>(ended >> 32));
    span.Position = static_cast<int>(static_cast<std::uint32_t>(ended));
    records.push_back(TWireRecord{5, 0, span, 0});
    closing.Length = static_cast<std::int32_t>(message.size());
    // Sent only after the last turn, so the pipe's reader never competes with the timing.
    const bool sent = WriteAll(Fd, records.data(), records.size() * sizeof(TWireRecord)) &&
                      WriteAll(Fd, &closing, sizeof closing) &&
                      WriteAll(Fd, message.data(), message.size());
    ::_exit(sent ? 0 : 1);
}

void NotePlacement(TComparisonResult& Result, int Worker, int Entry, std::uint32_t Offset) {
    if (Entry < 0)
        Result.StackOffsets[std::size_t(Worker)] = Offset;
    else
        Result.Placements[std::size_t(Worker)][std::size_t(Entry)] = Offset;
}

// Takes in what worker Outcome.Task sent; raises what it reported, or that it died (by the
// routine it was running, as Watch knows it).
void TakeWorkerOutcome(const TForkedOutcome& Outcome, TComparisonResult& Result,
                       const TWorkerWatch& Watch) {
    const int worker = Outcome.Task;
    const std::string& bytes = Outcome.Bytes;
    std::size_t at = 0;
    int closingKind = -1;
    int closingEntry = -1;
    std::string message;
    TWireRecord record;
    while (at + sizeof record <= bytes.size()) {
        std::memcpy(&record, bytes.data() + at, sizeof record);
        at += sizeof record;
        if (record.Kind == 0) {
            Result.Turns[record.SubBenchmark - 1].push_back(record.Turn);
            continue;
        }
        if (record.Kind == 4) {
            NotePlacement(Result, worker, record.Turn.Entry,
                          static_cast<std::uint32_t>(record.Length));
            continue;
        }
        if (record.Kind == 5) {
            TWorkerSpan& span = Result.Spans[static_cast<std::size_t>(worker)];
            span.Cpu = Outcome.Cpu;
            span.SeenCpu = record.Turn.Entry;
            span.Start = record.Turn.Ticks;
            span.End = static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(record.Turn.Round)) << 32) |
                static_cast<std::uint32_t>(record.Turn.Position));
            continue;
        }
        closingKind = record.Kind;
        closingEntry = record.Turn.Entry;
        const std::size_t length = static_cast<std::size_t>(std::max(record.Length, 0));
        message = at + length <= bytes.size() ? bytes.substr(at, length) : "(message lost)";
        break;
    }
    if (closingKind == 3)
        throw EBenchmarkFailure(message);
    if (closingKind == 2)
        throw EComparisonFailure(message, closingEntry);
    const int entry = Watch.Entry(worker);
    const bool whole = closingKind == 1 && Outcome.Exited && Outcome.ExitCode == 0;
    if (!whole && entry >= 0 && entry < static_cast<int>(Result.Entries.size())) {
        const std::string& name = Result.Entries[static_cast<std::size_t>(entry)].Name;
        throw EComparisonFailure(name + ": " + WhatItDid(name, Outcome, Watch.Limit()), entry);
    }
    if (!whole)
        throw EComparisonFailure(
            "Worker process " + std::to_string(worker + 1) + " ended without its results" +
            (Outcome.TimedOut      ? " (killed after its time limit)"
             : Outcome.Signal != 0 ? " (signal " + std::to_string(Outcome.Signal) + ")"
                                   : ""));
}

// The calibration's answer: a status (0 done, 2 failed, 3 the counter failed), the passes per
// sub-benchmark, the entry at fault and the message's length; the message follows.
struct TCalibrationRecord {
    std::int32_t Kind;
    std::uint32_t Passes[ComparisonSubBenchmarks];
    std::int32_t Entry;
    std::int32_t Length;
};

// The baseline's passes per short repeat, found in a worker process of its own: the baseline
// may be an own routine, whose code never runs in the caller.
void CalibrateInWorker(const TComparisonRequest& Request,
                       std::uint32_t (&Passes)[ComparisonSubBenchmarks]) {
    TWorkerWatch watch(1);
    const int baseline = Request.Baseline;
    const std::string& name = Request.Entries[static_cast<std::size_t>(baseline)].Name;
    RunForkedWorkers(
        1, 1, static_cast<double>(watch.Limit().count()),
        [&](int, int Fd) {
            watch.Enter(0);
            TCalibrationRecord record{0, {}, -1, 0};
            std::string message;
            try {
                std::vector<TComparisonEntry> entries = Request.Entries;
                LoadOwnRoutines(entries, baseline);
                MarkStep(baseline);
                for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
                    record.Passes[sub - 1] =
                        CalibratePasses(sub, entries[static_cast<std::size_t>(baseline)].Routine,
                                        Request.RepeatMilliseconds);
                MarkStep(-1);
            } catch (const EBenchmarkFailure& Failure) {
                record.Kind = 3;
                message = Failure.what();
            } catch (const EProcessorFault& Fault) {
                record.Kind = 2;
                record.Entry = baseline;
                message = name + ": " + Fault.what();
            } catch (const EComparisonFailure& Failure) {
                record.Kind = 2;
                record.Entry = Failure.Entry;
                message = Failure.what();
            } catch (const std::exception& Failure) {
                record.Kind = 2;
                message = Failure.what();
            }
            record.Length = static_cast<std::int32_t>(message.size());
            ::_exit(WriteAll(Fd, &record, sizeof record) &&
                            WriteAll(Fd, message.data(), message.size())
                        ? 0
                        : 1);
        },
        [&](const TForkedOutcome& Outcome) {
            TCalibrationRecord record{};
            const bool whole =
                Outcome.Bytes.size() >= sizeof record && Outcome.Exited && Outcome.ExitCode == 0;
            if (!whole) {
                const int entry = watch.Entry(0);
                if (entry < 0)
                    throw EComparisonFailure("The calibration's worker process ended without "
                                             "its results (" +
                                             Outcome.End.Text() + ")");
                const std::string& at = Request.Entries[static_cast<std::size_t>(entry)].Name;
                throw EComparisonFailure(at + ": " + WhatItDid(at, Outcome, watch.Limit()), entry);
            }
            std::memcpy(&record, Outcome.Bytes.data(), sizeof record);
            const std::string message = Outcome.Bytes.substr(sizeof record);
            if (record.Kind == 3)
                throw EBenchmarkFailure(message);
            if (record.Kind != 0)
                throw EComparisonFailure(message, record.Entry);
            for (int sub = 0; sub < ComparisonSubBenchmarks; ++sub)
                Passes[sub] = record.Passes[sub];
        },
        [&](int) { return watch.Stalled(0); });
}

void CheckRequest(const TComparisonRequest& Request) {
    if (Request.Entries.empty())
        throw std::invalid_argument("A comparison needs at least one entry");
    if (Request.Baseline < 0 || Request.Baseline >= static_cast<int>(Request.Entries.size()))
        throw std::invalid_argument("The baseline is not one of the entries");
    for (const TComparisonEntry& e : Request.Entries)
        if (e.Routine == nullptr && e.OwnEntry < 0)
            throw std::invalid_argument("Entry " + e.Name + " has no routine");
    if (!(Request.BudgetSeconds > 0))
        throw std::invalid_argument("The budget must be a positive number of seconds");
    if (Request.Workers < 1)
        throw std::invalid_argument("A comparison needs at least one worker");
    if (Request.Jobs < 1)
        throw std::invalid_argument("A comparison needs at least one job");
    if (Request.GroupSize < 0)
        throw std::invalid_argument("A round cannot hold fewer than no entries");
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
    result.Jobs = Request.Workers == 1 ? 1 : std::min(Request.Jobs, Request.Workers);
    result.GroupSize = Request.GroupSize;
    result.Estimator = Request.Estimator;
    result.Tolerance = Request.Tolerance;
    result.NoiseLimit = Request.NoiseLimit;
    result.BusyLimit = Request.BusyLimit;
    result.CodePlaced = Request.PlaceCode;
    result.Placements.assign(static_cast<std::size_t>(Request.Workers),
                             std::vector<std::uint32_t>(Request.Entries.size(), 0));
    result.StackOffsets.assign(static_cast<std::size_t>(Request.Workers), 0);
    result.Spans.assign(static_cast<std::size_t>(Request.Workers), TWorkerSpan{});
    if (!CurrentPerformanceCounter().QueryFrequency(&result.Frequency))
        throw EBenchmarkFailure("QueryPerformanceFrequency failed");

    const double perWorker = Request.BudgetSeconds * static_cast<double>(Request.Entries.size()) /
                             static_cast<double>(Request.Workers);
    const TStrCopyFunction saved = StrCopyFunction;
    const TClock::time_point start = TClock::now();
    // In this process only when every routine is already here: an own routine's code is never
    // loaded into the caller.
    const bool inProcess =
        Request.Workers == 1 &&
        std::all_of(Request.Entries.begin(), Request.Entries.end(),
                    [](const TComparisonEntry& e) { return e.Routine != nullptr; });
    try {
        const TComparisonEntry& baseline = Request.Entries[std::size_t(Request.Baseline)];
        if (inProcess) {
            for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
                try {
                    result.PassesPerRepeat[sub - 1] =
                        CalibratePasses(sub, baseline.Routine, Request.RepeatMilliseconds);
                } catch (const EProcessorFault& Fault) {
                    throw EComparisonFailure(baseline.Name + ": " + Fault.what(), Request.Baseline);
                }
            }
        } else {
            CalibrateInWorker(Request, result.PassesPerRepeat);
        }
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
            result.CallsPerRepeat[sub - 1] =
                SubBenchmarkCalls(sub, result.PassesPerRepeat[sub - 1]);
        const auto plan = [&](int Worker) {
            return TWorkerPlan{Worker, perWorker, result.PassesPerRepeat,
                               Request.Seed * 1000003 + static_cast<std::uint64_t>(Worker)};
        };
        const double planned = perWorker * ComparisonSubBenchmarks * Request.Workers /
                               static_cast<double>(result.Jobs);
        if (inProcess) {
            const std::int64_t started = MonotonicNanoseconds();
            TakeTurns(
                Request, plan(0),
                [&](int Sub, const TComparisonTurn& Turn) {
                    result.Turns[Sub - 1].push_back(Turn);
                },
                [&](int Entry, std::uint32_t Offset) { NotePlacement(result, 0, Entry, Offset); });
            result.Spans[0] = TWorkerSpan{-1, ::sched_getcpu(), started, MonotonicNanoseconds()};
            if (Request.Progress)
                Request.Progress(TComparisonProgress{1, 1, SecondsSince(start), planned});
        } else {
            TWorkerWatch watch(Request.Workers);
            // A routine that stops returning is found by its worker's steps stopping (Stalled);
            // the whole worker's bound is only a backstop far beyond its share of the time.
            const double limit = static_cast<double>(watch.Limit().count()) + 60 +
                                 10 * perWorker * ComparisonSubBenchmarks;
            int done = 0;
            RunForkedWorkers(
                Request.Workers, result.Jobs, limit,
                [&](int Worker, int Fd) {
                    watch.Enter(Worker);
                    RunWorkerChild(Request, plan(Worker), Fd);
                },
                [&](const TForkedOutcome& Outcome) {
                    TakeWorkerOutcome(Outcome, result, watch);
                    if (Request.Progress)
                        Request.Progress(TComparisonProgress{++done, Request.Workers,
                                                             SecondsSince(start), planned});
                },
                [&](int Worker) { return watch.Stalled(Worker); });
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
    if (IsOwnRoutine(Index))
        return TComparisonEntry{EntryName(Index), nullptr, EntryAlignmentDigit(Index), 0, Index};
    const TStrCopyFunction routine = EntryRoutine(Index);
    return TComparisonEntry{EntryName(Index), routine, AlignmentDigit(routine),
                            EntryCodeLength(Index), -1};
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
                if (OwnSlot != nullptr)
                    MarkStep(OwnSlot->Entry.load(std::memory_order_relaxed));
                PrepareSubBenchmarkRepeat(SubBenchmark);
                return static_cast<double>(
                    TimedRepeat(counter, [&] { RunSubBenchmarkBody(SubBenchmark, passes); }));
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
    const std::size_t baseline = static_cast<std::size_t>(Result.Baseline);
    Result.Outcomes.assign(static_cast<std::size_t>(count) * ComparisonSubBenchmarks, {});
    // Per entry and sub-benchmark: the pairs with the baseline the ratios rest on.
    std::vector<std::vector<std::vector<TPairedRepeat>>> pairsOf(
        static_cast<std::size_t>(count),
        std::vector<std::vector<TPairedRepeat>>(ComparisonSubBenchmarks));
    const double nsPerTick = 1e9 / static_cast<double>(Result.Frequency);
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        const double calls = Result.CallsPerRepeat[sub - 1];
        const std::vector<TComparisonTurn>& turns = Result.Turns[sub - 1];
        // Rounds are identified by worker and round number. A round counts when the baseline's
        // turn in it was not disturbed; in it, each undisturbed turn of another entry pairs with
        // the baseline's.
        struct TRound {
            double Baseline = -1;
            bool BaselineDisturbed = false;
        };
        std::map<std::pair<int, int>, TRound> rounds;
        std::size_t disturbedTurns = 0;
        for (const TComparisonTurn& t : turns) {
            disturbedTurns += t.Disturbed;
            if (t.Entry == Result.Baseline) {
                TRound& round = rounds[{t.Worker, t.Round}];
                round.Baseline = static_cast<double>(t.Ticks) * nsPerTick / calls;
                round.BaselineDisturbed = t.Disturbed;
            }
        }
        Result.DisturbedShare[sub - 1] =
            turns.empty() ? 0 : double(disturbedTurns) / double(turns.size());
        const auto cleanRound = [&](const TComparisonTurn& t) {
            const auto r = rounds.find({t.Worker, t.Round});
            return r != rounds.end() && r->second.Baseline > 0 && !r->second.BaselineDisturbed;
        };
        // Per entry: the undisturbed turns in clean rounds. On a machine so busy that hardly a
        // pair ran undisturbed, all of an entry's turns count: a wide interval then says what
        // the machine allows.
        std::vector<std::size_t> clean(static_cast<std::size_t>(count), 0);
        for (const TComparisonTurn& t : turns)
            clean[static_cast<std::size_t>(t.Entry)] += !t.Disturbed && cleanRound(t);
        for (int e = 0; e < count; ++e) {
            TEntryOutcome& o =
                Result.Outcomes[static_cast<std::size_t>(e) * ComparisonSubBenchmarks +
                                static_cast<std::size_t>(sub - 1)];
            o.Entry = e;
            o.SubBenchmark = sub;
            o.Disturbed = 0;
            const bool useAll = clean[static_cast<std::size_t>(e)] < std::size_t(MinimumRounds);
            std::vector<TPairedRepeat>& pairs =
                pairsOf[static_cast<std::size_t>(e)][static_cast<std::size_t>(sub - 1)];
            std::map<int, std::vector<double>> byWorker;
            for (const TComparisonTurn& t : turns) {
                if (t.Entry != e)
                    continue;
                if (!useAll && (t.Disturbed || !cleanRound(t))) {
                    ++o.Disturbed;
                    continue;
                }
                const double time = static_cast<double>(t.Ticks) * nsPerTick / calls;
                o.Times.push_back(time);
                byWorker[t.Worker].push_back(time);
                if (e != Result.Baseline) {
                    const auto r = rounds.find({t.Worker, t.Round});
                    if (r != rounds.end() && r->second.Baseline > 0)
                        pairs.push_back(TPairedRepeat{t.Worker, time, r->second.Baseline});
                }
            }
            std::vector<double> spreads;
            for (const auto& [worker, times] : byWorker)
                if (times.size() >= 3)
                    spreads.push_back(Summarise(times).RobustCv);
            o.WorkerSpread = spreads.empty() ? 0 : Median(spreads);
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
    // Bench: the baseline's scores, unrounded, weigh the three ratios.
    std::vector<double> weights;
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        weights.push_back(Result.Outcome(Result.Baseline, sub).TimePerCall *
                          SubBenchmarkCalls(sub, NoOfRuns()) * 1e-9 * SubBenchmarkScale(sub));
    Result.Bench.assign(static_cast<std::size_t>(count), {});
    for (int e = 0; e < count; ++e) {
        TBenchOutcome& b = Result.Bench[static_cast<std::size_t>(e)];
        b.Entry = e;
        b.Score = 0;
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
            b.Score += Result.Outcome(e, sub).Score;
        const auto& pairs = pairsOf[static_cast<std::size_t>(e)];
        const bool complete =
            std::all_of(pairs.begin(), pairs.end(), [](const auto& p) { return !p.empty(); });
        if (static_cast<std::size_t>(e) == baseline) {
            b.Ratio = TRatioInterval{};
            b.Verdict = TVerdict::Baseline;
        } else if (!complete) {
            b.Ratio = TRatioInterval{};
            b.Verdict = TVerdict::Unclear;
        } else {
            b.Ratio = BootstrapWeightedRatio(pairs, weights, Result.Estimator, Resamples,
                                             Seed * 104729 + static_cast<std::uint64_t>(e));
            b.Verdict = DecideVerdict(b.Ratio.Low, b.Ratio.High, Result.Tolerance);
        }
    }
}
