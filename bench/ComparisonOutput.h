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
// baseline and alignment. The caller wraps it with its own "context" block.
nlohmann::json ComparisonBenchmarksJson(const TComparisonResult& Result);

// One line per entry and sub-benchmark, columns aligned, then the notes (noise warning, the hint
// for unclear verdicts).
std::string ComparisonText(const TComparisonResult& Result);

// A header line and one line per entry and sub-benchmark.
std::string ComparisonCsv(const TComparisonResult& Result);
