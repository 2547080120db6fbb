// The three timed sub-benchmarks of the candidate in StrCopyFunction.
//
// Each runs NOOFREPEATS timed repeats over the benchmark data (CreateBenchmarkData must have
// run) and returns the score of the fastest: its scale times the repeat's seconds, rounded to
// the nearest integer with ties to even. Lower is better.
//
// A processor fault inside the candidate leaves the sub-benchmark as EProcessorFault (the fault
// guard is set once around each repeat, so the calls themselves pay nothing for it; a repeat
// that takes longer than GuardTimeLimit() seconds ends the same way).
#pragma once

#include <cstdint>
#include <stdexcept>

// "QueryPerformanceFrequency failed", "QueryPerformanceCounter failed",
// "Tick counter wrapped around" or "Benchmark data not created".
class EBenchmarkFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::uint32_t SubBenchmark1(); // strings of 1 .. 30 characters, copied there and back
std::uint32_t SubBenchmark2(); // strings of 31 .. 100 characters, copied there and back
std::uint32_t SubBenchmark3(); // odd lengths 49 .. 11 at offsets 0 .. 19, source to destination

// One untimed pass of the candidate over each sub-benchmark's data (220 calls) through
// CheckedCall, under the fault guard: raises EProcessorFault when the candidate breaks its
// register contract, faults, traps or does not return. The timed loops call the candidate
// directly, so a benchmark measurement runs this first.
void CheckSubBenchmarkContract();

// A copy of the candidate's that left Dest different from Source, or returned something else than
// Dest; the message names the sub-benchmark, the string's length and what was wrong.
class ECopyCheckFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The same 220 calls, each also checked for what it copied: Dest equal to Source through the
// terminator and Dest returned. Raises ECopyCheckFailure for the first wrong copy, and
// EProcessorFault as CheckSubBenchmarkContract does. A comparison runs this before it measures,
// so that a routine that skips the work is never judged fast.
void CheckSubBenchmarkCopies();
