/*
 * Keeps one slot per worker in an anonymous shared mapping, so that what a forked worker stores is
 * seen by the caller. The constructor therefore has to run before the workers are started. Stalled
 * compares a slot's step count with the one it saw last, kept in the caller's own vectors, and
 * Restart clears that history.
 */
#include "workers/ComparisonWatch.h"

#include "platform/WallLimit.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

TWorkerWatch::TWorkerWatch(int Workers)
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
        // Zero would name the first entry, so an idle slot needs -1.
        FSlots[w].Entry.store(-1);
    }
}

TWorkerWatch::~TWorkerWatch() {
    ::munmap(FSlots, FSize);
}

bool TWorkerWatch::Stalled(int Worker) {
    const std::size_t w = static_cast<std::size_t>(Worker);
    const std::uint32_t steps = FSlots[Worker].Steps.load();
    const TClock::time_point now = TClock::now();
    // The first look after construction or Restart only starts the clock, so the limit runs from
    // that call and not from the worker's start.
    if (FSince[w] == TClock::time_point::min() || steps != FSeen[w]) {
        FSeen[w] = steps;
        FSince[w] = now;
        return false;
    }
    return now - FSince[w] > FLimit;
}

void TWorkerWatch::Restart(int Worker) {
    FSlots[Worker].Entry.store(-1);
    FSince[static_cast<std::size_t>(Worker)] = TClock::time_point::min();
}
