// The sub-benchmarks' workloads from the inside: the hooks that tests and the measuring programs
// in perf/ use to shorten a measurement or to time the very code the sub-benchmarks time, and
// one descriptor per sub-benchmark. Not part of the core's public headers.
#pragma once

#include <cstdint>
#include <span>

// Passes over the data in one timed repeat: NOOFRUNS, unless a test shortens the measurement.
std::uint32_t NoOfRuns();
void SetNoOfRuns(std::uint32_t Runs);

// The untimed preparation before a repeat and the timed body of one repeat (Runs passes over
// the data) of sub-benchmark 1, 2 or 3.
void PrepareSubBenchmarkRepeat(int SubBenchmark);
void RunSubBenchmarkBody(int SubBenchmark, std::uint32_t Runs);

struct TSubBenchmarkDescriptor {
    int Number;                // 1, 2 or 3
    const char* Name;          // "SubBenchmark1" ...
    std::uint32_t (*Run)();    // the sub-benchmark itself
    std::uint32_t Scale;       // SUBBENCH1SCALE ...
    std::uint32_t CallsPerRun; // candidate calls in one pass over the data
    // Candidate calls in one timed repeat of Runs passes.
    double CallsPerRepeat(std::uint32_t Runs) const { return double(Runs) * CallsPerRun; }
};

// Sub-benchmarks 1, 2 and 3 in order.
std::span<const TSubBenchmarkDescriptor, 3> SubBenchmarkDescriptors();
// The descriptor of sub-benchmark 1, 2 or 3.
const TSubBenchmarkDescriptor& SubBenchmarkDescriptor(int SubBenchmark);
