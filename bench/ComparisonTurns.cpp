#include "bench/ComparisonTurns.h"

#include "bench/BenchmarkData.h"
#include "bench/CheckedRepeats.h"
#include "bench/ComparisonGate.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "bench/TimedRepeat.h"
#include "platform/FaultGuard.h"
#include "platform/PerformanceCounter.h"
#include "workers/ComparisonWatch.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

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

double SecondsSince(TComparisonClock::time_point Start) {
    return std::chrono::duration<double>(TComparisonClock::now() - Start).count();
}

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

TWorkerPlan WorkerPlan(const TComparisonRequest& Request, int Worker, double SecondsPerSubBenchmark,
                       const std::uint32_t* Passes) {
    return TWorkerPlan{Worker, SecondsPerSubBenchmark, Passes, Request.RoundsPerWorker,
                       Request.Seed * 1000003 + static_cast<std::uint64_t>(Worker)};
}

namespace {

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

// The rounds of each sub-benchmark in turn: the baseline's turn order (or deal) of the
// worker's seed, at least MinimumRounds (and a whole cycle of a deal), then until the
// sub-benchmark's share of the time is spent (exactly Plan.Rounds when the plan fixes them).
// Current is the entry whose turn it is.
// Every turn runs on fresh content (CheckedRepeats.h), and a turn of an own routine whose Dest
// does not hold it afterwards fails the routine.
void TakeRounds(const TComparisonRequest& Request, const TWorkerPlan& Plan,
                const TPerformanceCounter& Counter, const std::vector<TStrCopyFunction>& Routines,
                std::vector<TRoundPlan>& Orders, int& Current, TTurnSink& Sink) {
    std::mt19937 content(static_cast<std::mt19937::result_type>(Plan.Seed * 2654435761u + 97));
    const int minimumRounds = std::max(MinimumRounds, Orders[0].RoundsPerCycle());
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        TRoundPlan& order = Orders[static_cast<std::size_t>(sub - 1)];
        const TComparisonClock::time_point start = TComparisonClock::now();
        const auto more = [&](int Round) {
            if (Plan.Rounds > 0)
                return Round < Plan.Rounds;
            return Round < minimumRounds || SecondsSince(start) < Plan.SecondsPerSubBenchmark;
        };
        for (int round = 0; more(round); ++round) {
            const std::vector<int>& entries = order.NextRound();
            for (int position = 0; position < static_cast<int>(entries.size()); ++position) {
                Current = entries[position];
                TWorkerWatch::MarkStep(Current);
                StrCopyFunction = Routines[static_cast<std::size_t>(Current)];
                PrepareSubBenchmarkRepeat(sub);
                FillTurnContent(sub, content);
                const TSchedulingMark before = SchedulingMark();
                const std::int64_t ticks =
                    TimedRepeat(Counter, [&] { RunSubBenchmarkBody(sub, Plan.Passes[sub - 1]); });
                const TSchedulingMark after = SchedulingMark();
                if (!TurnContentKept(sub) &&
                    Request.Entries[static_cast<std::size_t>(Current)].OwnEntry >= 0)
                    throw EComparisonFailure(
                        Request.Entries[static_cast<std::size_t>(Current)].Name +
                            " was timed without copying: Sub" + std::to_string(sub) + ", round " +
                            std::to_string(round + 1) +
                            ": Dest does not hold the content of its turn",
                        Current);
                Sink.Turn(sub, TComparisonTurn{Plan.Worker, round, position, Current, ticks,
                                               !(before == after)});
            }
        }
    }
}

// TakeTurns below the shifted part of its frame. Never inlined: its frame, and with it every
// call it makes, must lie below the shift.
[[gnu::noinline]] void TakeTurnsHere(const TComparisonRequest& Request, const TWorkerPlan& Plan,
                                     TTurnSink& Sink) {
    const TPerformanceCounter counter = CurrentPerformanceCounter();
    const int count = static_cast<int>(Request.Entries.size());
    int current = -1;
    Sink.Placed(TPlacementRecord{-1, PageOffset(reinterpret_cast<std::uintptr_t>(&current))});
    // Made outside the guard: a fault ends its body without running the body's destructors.
    TCodePlacement placement;
    std::vector<TStrCopyFunction> routines;
    try {
        routines = PlaceRoutines(Request, Plan.Worker, Plan.Seed, placement);
    } catch (const std::runtime_error& Failure) {
        throw EComparisonFailure(Failure.what());
    }
    for (int e = 0; e < count; ++e)
        Sink.Placed(TPlacementRecord{e, PageOffset(reinterpret_cast<std::uintptr_t>(
                                            routines[static_cast<std::size_t>(e)]))});
    std::vector<TRoundPlan> orders;
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        orders.emplace_back(count, Request.Baseline, Request.GroupSize,
                            Plan.Seed * 31 + static_cast<std::uint64_t>(sub));
    try {
        GuardProcessorFaults(
            [&] { TakeRounds(Request, Plan, counter, routines, orders, current, Sink); });
    } catch (const EProcessorFault& Fault) {
        const TComparisonEntry& entry = Request.Entries[static_cast<std::size_t>(current)];
        const TStrCopyFunction routine = routines[static_cast<std::size_t>(current)];
        std::vector<TStrCopyFunction> copies;
        if (routine != entry.Routine)
            copies.push_back(routine);
        throw EComparisonFailure(entry.Name + ": " + NameCodeAddresses(Fault.what(), entry, copies),
                                 current);
    }
    TWorkerWatch::MarkStep(-1);
}

} // namespace

void TakeTurns(const TComparisonRequest& Request, const TWorkerPlan& Plan, TTurnSink& Sink) {
    const std::size_t shift = StackShift(Request, Plan.Seed);
    volatile char* pad = static_cast<char*>(__builtin_alloca(shift + 16));
    pad[0] = 0;
    TakeTurnsHere(Request, Plan, Sink);
    // Keeps the shifted frame alive until the turns are done.
    asm volatile("" : : "r"(pad) : "memory");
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
                TWorkerWatch::MarkAnotherStep();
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
