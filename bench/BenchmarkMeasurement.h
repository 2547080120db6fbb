// One benchmark measurement of the current candidate and its report line.
#pragma once

#include <cstdint>
#include <string>

// The score of each sub-benchmark, and the total, of a failed measurement.
constexpr std::uint32_t FailedScore = 99999;

struct TBenchmarkResult {
    bool Failed;
    std::uint32_t Sub1, Sub2, Sub3;
    std::uint32_t Bench; // Sub1 + Sub2 + Sub3, wrapping like any unsigned 32-bit sum
    std::string Message = std::string(); // why the measurement failed; empty when it did not
};

// CheckSubBenchmarkContract, then SubBenchmark1, 2 and 3 in this order. Any failure, a broken
// register contract or a processor fault of the candidate included, is consumed and gives the
// failed result (Sub2, Sub3 and Bench 99999), which reports as "Failed", "99999", "99999", "99999"
// and so sorts like a total of 99999. The failure's message is kept in Message.
TBenchmarkResult MeasureCurrentCandidate() noexcept;

// Name, alignment digit, Sub1, Sub2, Sub3 and Bench joined by single tabs.
std::string FormatBenchmarkLine(const std::string& Name, char AlignmentDigit,
                                const TBenchmarkResult& Result);
