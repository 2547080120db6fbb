// The fastest repeat of each sub-benchmark in counter ticks, beside its score.
//
// While a TRepeatRecorder lives, the sub-benchmarks time with a counter that passes every
// reading of the previous counter through and keeps it: each sub-benchmark asks for the
// frequency once and then reads the counter before and after every repeat. The readings are
// stored in space reserved beforehand, so the timed region gains one store per reading.
#pragma once

#include <cstdint>
#include <vector>

class TRepeatRecorder {
public:
    TRepeatRecorder();
    ~TRepeatRecorder();
    TRepeatRecorder(const TRepeatRecorder&) = delete;
    TRepeatRecorder& operator=(const TRepeatRecorder&) = delete;

    // Forgets what was recorded, before the next measurement.
    void Clear();
    // The shortest repeat of each sub-benchmark run since the last Clear, in the order run.
    std::vector<std::int64_t> FastestTicks() const;
    // Ticks per second of the counter, 0 before the first sub-benchmark.
    std::int64_t Frequency() const;
};

// Candidate calls in one repeat of sub-benchmark 1, 2 or 3 at Runs passes over the data.
std::uint64_t CallsPerRepeat(int SubBenchmark, std::uint32_t Runs);
