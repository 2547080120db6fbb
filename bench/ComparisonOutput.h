// A comparison's result as Google Benchmark JSON rows, as a text table and as CSV.
#pragma once

#include "Comparison.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

// The "benchmarks" array of a Google Benchmark JSON document. Per entry and sub-benchmark
// (run name "<entry>/Sub1" .. "/Sub3"): every short repeat as an iteration run
// (repetitions, repetition_index, iterations = candidate calls, real_time = cpu_time = ns per
// call), then the aggregates "<run name>_mean", "_median", "_stddev" and "_cv" (run_type
// "aggregate", aggregate_name), which also carry score, ratio, ratio_low, ratio_high, verdict,
// baseline and alignment. After each entry's three runs its Bench row "<entry>/Bench_median"
// (BenchRow in Ranking.h). Without Iterations the short repeats are left out. The caller wraps
// it with its own "context" block.
nlohmann::json ComparisonBenchmarksJson(const TComparisonResult& Result, bool Iterations = true);

// "copied" when the entry ran from copies of its code, else "in place".
std::string PlacementName(const TComparisonResult& Result, int Entry);

// One line per entry and sub-benchmark, then one per entry for Bench, columns aligned, then the
// notes (noise warning, the hint
// for unclear verdicts).
std::string ComparisonText(const TComparisonResult& Result);

// A header line and one line per entry and sub-benchmark, then one per entry for Bench.
std::string ComparisonCsv(const TComparisonResult& Result);
