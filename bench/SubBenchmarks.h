// The three timed sub-benchmarks of the candidate in StrCopyFunction.
//
// Each runs NOOFREPEATS timed repeats over the benchmark data (CreateBenchmarkData must have
// run) and returns the score of the fastest: its scale times the repeat's seconds, rounded to
// the nearest integer with ties to even. Lower is better.
//
// A processor fault inside the candidate leaves the sub-benchmark as EProcessorFault (the fault
// guard is set once around all repeats, so the calls themselves pay nothing for it).
#pragma once

#include <cstdint>
#include <stdexcept>

// "QueryPerformanceFrequency failed", "QueryPerformanceCounter failed" or
// "Tick counter wrapped around".
class EBenchmarkFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::uint32_t SubBenchmark1(); // strings of 1 .. 30 characters, copied there and back
std::uint32_t SubBenchmark2(); // strings of 31 .. 100 characters, copied there and back
std::uint32_t SubBenchmark3(); // odd lengths 49 .. 11 at offsets 0 .. 19, source to destination
