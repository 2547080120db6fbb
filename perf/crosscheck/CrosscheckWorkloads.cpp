/*
 * Thin forwarding to the core's own descriptors and workload bodies.
 */
#include "perf/crosscheck/CrosscheckWorkloads.h"

#include "bench/BenchmarkData.h"
#include "bench/SubBenchmarkWorkloads.h"

double CallsPerRepeat(int SubBenchmark) {
    return SubBenchmarkDescriptor(SubBenchmark).CallsPerRepeat(NOOFRUNS);
}

std::uint32_t ScoreScale(int SubBenchmark) {
    return SubBenchmarkDescriptor(SubBenchmark).Scale;
}

void PrepareRepeat(int SubBenchmark) {
    PrepareSubBenchmarkRepeat(SubBenchmark);
}

// Must use the same pass count as CallsPerRepeat, or time per call comes out wrong.
void RunRepeat(int SubBenchmark) {
    RunSubBenchmarkBody(SubBenchmark, NOOFRUNS);
}
