// Wall time of each full-size sub-benchmark with the reference routine (StrCopy).
//
//   build/perf/bench/perf_sub_benchmarks [rounds]
#include "bench/BenchmarkData.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "bench/SubBenchmarks.h"
#include "candidates/StrCopyContract.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    CreateBenchmarkData();
    StrCopyFunction = &StrCopy;
    std::printf("NOOFRUNS %u, NOOFREPEATS %u, %d rounds\n", NoOfRuns(), NOOFREPEATS, rounds);
    std::printf("%-14s %10s %8s %14s\n", "", "wall [s]", "score", "ns per call");
    for (int round = 0; round < rounds; ++round)
        for (const TSubBenchmarkDescriptor& s : SubBenchmarkDescriptors()) {
            const auto start = std::chrono::steady_clock::now();
            const std::uint32_t score = s.Run();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Each repeat takes about the same time, so this is close to the fastest one.
            const double perCall = seconds / NOOFREPEATS / s.CallsPerRepeat(NoOfRuns()) * 1e9;
            std::printf("%-14s %10.3f %8u %14.2f\n", s.Name, seconds, score, perCall);
        }
    ReleaseBenchmarkData();
    return 0;
}
