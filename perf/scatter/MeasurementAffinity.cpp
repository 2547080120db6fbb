#include "perf/scatter/MeasurementAffinity.h"

#include <pthread.h>

TMeasurementAffinity::TMeasurementAffinity() noexcept {
    CPU_ZERO(&FSaved);
    if (pthread_getaffinity_np(pthread_self(), sizeof FSaved, &FSaved) != 0)
        return;
    const int processor = sched_getcpu();
    if (processor < 0 || processor >= CPU_SETSIZE || !CPU_ISSET(processor, &FSaved))
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0)
        return;
    FProcessor = processor;
    FPinned = true;
}

TMeasurementAffinity::~TMeasurementAffinity() {
    // A restore can only fail if the saved set no longer holds an online processor; the thread
    // then keeps the one it has, which still runs it.
    if (FPinned)
        pthread_setaffinity_np(pthread_self(), sizeof FSaved, &FSaved);
}
