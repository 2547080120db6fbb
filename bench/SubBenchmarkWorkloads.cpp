#include "bench/SubBenchmarkWorkloads.h"

#include "bench/BenchmarkData.h"
#include "bench/SubBenchmarks.h"

#include <stdexcept>
#include <string>

namespace {

// Sub-benchmark 3 copies the strings that end at index MAXSTRLENSUBBENCH3 - 1, - 3, ... while
// that index stays above MINSTRLENSUBBENCH3: lengths 49, 47, ..., 11.
constexpr std::uint32_t AlignmentsSubBench3 =
    (MAXSTRLENSUBBENCH3 - 1 - (MINSTRLENSUBBENCH3 + 1)) / 2 + 1;

const TSubBenchmarkDescriptor Descriptors[3] = {
    // Every string of 1 .. CROSSOVERLENGTH characters there and back.
    {1, "SubBenchmark1", &SubBenchmark1, SUBBENCH1SCALE, CROSSOVERLENGTH * 2},
    // Every string of CROSSOVERLENGTH + 1 .. MAXSTRLENSUBBENCH2 characters there and back.
    {2, "SubBenchmark2", &SubBenchmark2, SUBBENCH2SCALE,
     (MAXSTRLENSUBBENCH2 - CROSSOVERLENGTH) * 2},
    // One string at each alignment, source to destination.
    {3, "SubBenchmark3", &SubBenchmark3, SUBBENCH3SCALE, AlignmentsSubBench3},
};

} // namespace

std::span<const TSubBenchmarkDescriptor, 3> SubBenchmarkDescriptors() {
    return std::span<const TSubBenchmarkDescriptor, 3>(Descriptors);
}

const TSubBenchmarkDescriptor& SubBenchmarkDescriptor(int SubBenchmark) {
    if (SubBenchmark < 1 || SubBenchmark > 3)
        throw std::out_of_range("no sub-benchmark " + std::to_string(SubBenchmark));
    return Descriptors[SubBenchmark - 1];
}
