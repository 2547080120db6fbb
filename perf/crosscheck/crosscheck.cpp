// The three sub-benchmark workloads of every catalogue entry, timed by Google Benchmark
// or scored by the core.
//
//   crosscheck [Google Benchmark flags]   e.g. --benchmark_filter='^StrCopy_RTL_IA32/'
//   crosscheck --scores [entry ...]       the core's three scores per entry (default: all)
//   crosscheck --list                     entry and name of every catalogue entry
//   crosscheck --machine                  the processor as the benchmark file names it
//
// Under Google Benchmark one iteration is one repeat of the core's measurement and there are
// NOOFREPEATS repetitions, so both harnesses take the fastest of the same number of equal
// repeats. Benchmarks are named "<entry name>/SubBenchmark<k>"; the aggregates are mean,
// median, stddev, cv and min of the repeat's real time.
#include "bench/BenchmarkData.h"
#include "candidates/Catalogue.h"
#include "perf/crosscheck/CrosscheckScores.h"
#include "perf/crosscheck/CrosscheckWorkloads.h"
#include "platform/FaultGuard.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void TimeRepeat(benchmark::State& State, int Entry, int SubBenchmark) {
    SelectStrCopyFunction(Entry);
    // With one iteration the preparation before the loop stays outside the timed region, as it
    // does in the core's frame.
    PrepareRepeat(SubBenchmark);
    try {
        GuardProcessorFaults([&] {
            for (auto _ : State)
                RunRepeat(SubBenchmark);
        });
    } catch (const EProcessorFault& Fault) {
        State.SkipWithError(Fault.what());
    }
    State.counters["calls"] = CallsPerRepeat(SubBenchmark);
}

double Smallest(const std::vector<double>& Values) {
    return *std::min_element(Values.begin(), Values.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        PrintBuiltInEntries();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--machine") == 0) {
        PrintMachine();
        return 0;
    }
    CreateBenchmarkData();
    if (argc >= 2 && std::strcmp(argv[1], "--scores") == 0) {
        std::vector<int> entries;
        for (int i = 2; i < argc; ++i)
            entries.push_back(std::atoi(argv[i]));
        if (entries.empty())
            for (const TCatalogueEntry& e : Catalogue())
                entries.push_back(e.Index);
        PrintScores(entries);
        ReleaseBenchmarkData();
        return 0;
    }
    for (const TCatalogueEntry& e : Catalogue()) {
        const int entry = e.Index;
        for (int sub = 1; sub <= CrosscheckSubBenchmarks; ++sub)
            benchmark::RegisterBenchmark(
                (std::string(e.Name) + "/SubBenchmark" + std::to_string(sub)).c_str(),
                [entry, sub](benchmark::State& State) { TimeRepeat(State, entry, sub); })
                ->Iterations(1)
                ->Repetitions(NOOFREPEATS)
                ->ComputeStatistics("min", Smallest)
                ->ReportAggregatesOnly(true)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseBenchmarkData();
    return 0;
}
