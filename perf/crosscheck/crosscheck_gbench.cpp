// Google Benchmark's timing of every built-in catalogue entry on the three sub-benchmark
// workloads. One iteration is one repeat of the core's measurement and there are NOOFREPEATS
// repetitions, so both harnesses take the fastest of the same number of equal repeats.
//
//   crosscheck_gbench [Google Benchmark flags]   e.g. --benchmark_filter='^StrCopy_RTL_IA32/'
//
// Benchmarks are named "<entry name>/SubBenchmark<k>"; the aggregates are mean, median, stddev,
// cv and min of the repeat's real time.
#include "BenchmarkData.h"
#include "Catalogue.h"
#include "CrosscheckWorkloads.h"
#include "FaultGuard.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
    CreateBenchmarkData();
    for (int entry = 0; entry < CatalogueCount; ++entry) {
        const TCatalogueEntry& e = CatalogueEntry(entry);
        if (e.Routine == nullptr)
            continue;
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
