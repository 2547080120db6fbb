// The caller's watch over a comparison's worker processes, in memory shared with them: which
// entry each one is running and whether it still makes progress.
//
// A worker marks a step before everything that runs an entry's code (a turn, a trial run of
// the calibration, the loading of an own routine). A worker that ends while its slot names an
// entry was ended by that entry's routine; one whose steps stop for the wall-clock limit
// (EntryWallLimit, WallLimit.h) is running a routine that does not return.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

// What one worker process is doing: the request's entry whose routine it runs (-1 between
// routines) and a count of its steps. Each slot has a cache line of its own, so that workers on
// different CPUs never share one.
struct alignas(64) TWatchSlot {
    std::atomic<std::int32_t> Entry;
    std::atomic<std::uint32_t> Steps;
};
static_assert(std::atomic<std::int32_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

// The slots of a run's workers, and the caller's view of their progress.
class TWorkerWatch {
public:
    // Raises std::runtime_error when the shared memory cannot be mapped.
    explicit TWorkerWatch(int Workers);
    ~TWorkerWatch();
    TWorkerWatch(const TWorkerWatch&) = delete;
    TWorkerWatch& operator=(const TWorkerWatch&) = delete;

    // In worker Worker's process, first thing: its steps are marked in its slot from now on.
    void Enter(int Worker) { OwnSlot = &FSlots[Worker]; }
    // The entry worker Worker ran last (-1 when it was between routines).
    int Entry(int Worker) const { return FSlots[Worker].Entry.load(); }
    // True once worker Worker has taken no step for the wall-clock limit: its routine does not
    // return.
    bool Stalled(int Worker);
    std::chrono::seconds Limit() const { return FLimit; }
    // Before worker Worker's task runs again in a fresh process: between routines, and its
    // progress watched from now on.
    void Restart(int Worker);

    // Called before every step that runs entry Entry's code (-1: between routines); two plain
    // stores, far below a repeat. Nothing in a process that is not a worker.
    static void MarkStep(int Entry) {
        if (OwnSlot == nullptr)
            return;
        OwnSlot->Entry.store(Entry, std::memory_order_relaxed);
        CountStep();
    }
    // Another step of the entry marked last.
    static void MarkAnotherStep() {
        if (OwnSlot != nullptr)
            CountStep();
    }

private:
    using TClock = std::chrono::steady_clock;

    static void CountStep() {
        OwnSlot->Steps.store(OwnSlot->Steps.load(std::memory_order_relaxed) + 1,
                             std::memory_order_relaxed);
    }

    // The slot of this process when it is a worker; null in the caller.
    static inline TWatchSlot* OwnSlot = nullptr;

    int FCount;
    std::size_t FSize;
    TWatchSlot* FSlots = nullptr;
    std::vector<std::uint32_t> FSeen;
    std::vector<TClock::time_point> FSince;
    std::chrono::seconds FLimit;
};
