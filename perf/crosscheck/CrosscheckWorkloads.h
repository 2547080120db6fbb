// One timed repeat of each sub-benchmark for a second harness: the core's own workload code, so
// both time exactly the same calls (the same benchmark data, the same order, every call through
// StrCopyFunction).
#pragma once

#include <cstdint>

constexpr int CrosscheckSubBenchmarks = 3;

// Calls of the candidate in one repeat of sub-benchmark 1, 2 or 3.
double CallsPerRepeat(int SubBenchmark);

// The score scale of sub-benchmark 1, 2 or 3.
std::uint32_t ScoreScale(int SubBenchmark);

// The untimed preparation before a repeat (only sub-benchmark 3 has one).
void PrepareRepeat(int SubBenchmark);

// The timed body of one repeat: NOOFRUNS passes over the data.
void RunRepeat(int SubBenchmark);
