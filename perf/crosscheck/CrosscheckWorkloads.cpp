#include "CrosscheckWorkloads.h"

#include "BenchmarkData.h"
#include "SubBenchmarks.h"

double CallsPerRepeat(int SubBenchmark) {
    switch (SubBenchmark) {
    case 1:
        return double(NOOFRUNS) * CROSSOVERLENGTH * 2;
    case 2:
        return double(NOOFRUNS) * (MAXSTRLENSUBBENCH2 - CROSSOVERLENGTH) * 2;
    default:
        return double(NOOFRUNS) * 20;
    }
}

std::uint32_t ScoreScale(int SubBenchmark) {
    return SubBenchmark == 1 ? SUBBENCH1SCALE : SubBenchmark == 2 ? SUBBENCH2SCALE : SUBBENCH3SCALE;
}

void PrepareRepeat(int SubBenchmark) {
    PrepareSubBenchmarkRepeat(SubBenchmark);
}

void RunRepeat(int SubBenchmark) {
    RunSubBenchmarkBody(SubBenchmark, NOOFRUNS);
}
