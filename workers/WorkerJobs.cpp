/*
 * Settles how many workers to start: the request, the environment or the default is chosen first,
 * then validation is bounded by its entries and measuring by the available CPUs.
 */
#include "workers/WorkerJobs.h"

#include <algorithm>

namespace {

// The number given, else MERIDIAN_JOBS, else Default.
unsigned RequestedJobs(unsigned Requested, unsigned Default) {
    if (Requested > 0)
        return Requested;
    const unsigned fromEnvironment = JobsFromEnvironment().Jobs;
    return fromEnvironment > 0 ? fromEnvironment : Default;
}

} // namespace

unsigned ValidationJobs(unsigned Entries, unsigned Requested) {
    const unsigned jobs = RequestedJobs(Requested, static_cast<unsigned>(AffinityCpus().size()));
    // Eight jobs for three entries give 3; no entries still give 1.
    return std::max(1u, std::min(jobs, Entries));
}

unsigned ValidationJobs(unsigned Entries) {
    return ValidationJobs(Entries, 0);
}

int MeasuringJobs(int Requested, int Default) {
    const int cpus = static_cast<int>(AffinityCpus().size());
    // Negative values become 0, meaning not given, before the cast would turn them into huge
    // counts.
    const int jobs = static_cast<int>(RequestedJobs(static_cast<unsigned>(std::max(Requested, 0)),
                                                    static_cast<unsigned>(std::max(Default, 0))));
    return std::clamp(jobs, 1, cpus);
}
