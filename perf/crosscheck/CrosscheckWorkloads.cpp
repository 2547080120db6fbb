#include "CrosscheckWorkloads.h"

#include "BenchmarkData.h"
#include "Comparison.h"
#include "SubBenchmarks.h"

double CallsPerRepeat(int SubBenchmark) {
    return SubBenchmarkCalls(SubBenchmark, NOOFRUNS);
}

std::uint32_t ScoreScale(int SubBenchmark) {
    return SubBenchmarkScale(SubBenchmark);
}

void PrepareRepeat(int SubBenchmark) {
    PrepareSubBenchmarkRepeat(SubBenchmark);
}

void RunRepeat(int SubBenchmark) {
    RunSubBenchmarkBody(SubBenchmark, NOOFRUNS);
}
