// The figures benchmark --repetitions gives over an entry's repeated measurements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// Google Benchmark's aggregates of a sample: the mean, the median (the mean of the two middle
// values for an even count), the sample standard deviation (divided by n - 1; 0 for one value)
// and the coefficient of variation (standard deviation / mean, a fraction; 0 for a mean of 0).
struct TSampleSummary {
    double Mean, Median, StandardDeviation, CoefficientOfVariation;
};
TSampleSummary SummariseSample(std::vector<double> Values);

// The median of scores as a score: for an even count the mean of the two middle values,
// rounded half up. Raises std::invalid_argument for no scores.
std::uint32_t MedianScore(std::vector<std::uint32_t> Scores);

// The spread of sums as the window's spread test gives it: (largest - smallest) x 100 / mean,
// one decimal, with a decimal point ("2.5"); "0.0" for a mean of 0.
std::string SpreadText(const std::vector<std::uint32_t>& Sums);

} // namespace cli
