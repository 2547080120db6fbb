// Keeps the measuring thread on one processor for as long as it lives.
//
// The scheduler may move a thread between processors in the middle of a timed repeat; the move
// costs cold caches and branch predictors on the new processor. Pinning to the processor the
// thread already runs on avoids that without forcing a move first. The thread's earlier affinity
// set comes back on destruction, also when the measurement ends with an exception.
#pragma once

#include <sched.h>

class TMeasurementAffinity {
public:
    TMeasurementAffinity() noexcept;
    ~TMeasurementAffinity();
    TMeasurementAffinity(const TMeasurementAffinity&) = delete;
    TMeasurementAffinity& operator=(const TMeasurementAffinity&) = delete;

    // False when the system refused (or the processor was not in the set): the measurement then
    // runs as it would have without pinning.
    bool Pinned() const { return FPinned; }
    int Processor() const { return FProcessor; }

private:
    cpu_set_t FSaved;
    int FProcessor = -1;
    bool FPinned = false;
};
