// A comparison's result as Google Benchmark JSON rows, as a text table and as CSV.
#pragma once

#include "bench/Comparison.h"
#include "benchjson/BenchmarkJson.h"

#include <cstddef>
#include <string>
#include <vector>

// The rows of a Google Benchmark JSON document's "benchmarks" array. Per entry and sub-benchmark
// (run name "<entry>/Sub1" .. "/Sub3"): every short repeat as an iteration run
// (repetitions, repetition_index, iterations = candidate calls, real_time = cpu_time = ns per
// call), then the aggregates "<run name>_mean", "_median", "_stddev" and "_cv" (run_type
// "aggregate", aggregate_name), which also carry score, ratio, ratio_low, ratio_high, verdict,
// baseline and alignment. After each entry's three runs its Bench row "<entry>/Bench_median"
// (BenchRow in Ranking.h). Without Iterations the short repeats are left out. The caller writes
// them into its document (benchjson/BenchmarkJsonWriter.h).
std::vector<benchjson::TBenchmarkRow> ComparisonBenchmarkRows(const TComparisonResult& Result,
                                                              bool Iterations = true);

// The rows of a text table as lines: the cells of a column padded to its widest, two blanks
// between columns, a cell to the right where RightAligned(column, columns of the row) says so,
// else to the left; no blanks at a line's end.
std::vector<std::string> AlignedRows(const std::vector<std::vector<std::string>>& Table,
                                     bool (*RightAligned)(std::size_t Column, std::size_t Columns));

// "copied" when the entry ran from copies of its code, else "in place".
std::string PlacementName(const TComparisonResult& Result, int Entry);

// The warning of a run to a precision that reached its cap with entries unsettled, naming them
// and the load average then; empty when every entry settled.
std::string UnsettledWarning(const TComparisonResult& Result);

// One line per entry and sub-benchmark, then one per entry for Bench, columns aligned, then the
// notes (noise warning, unsettled entries, the hint for unclear verdicts).
std::string ComparisonText(const TComparisonResult& Result);

// A header line and one line per entry and sub-benchmark, then one per entry for Bench.
std::string ComparisonCsv(const TComparisonResult& Result);
