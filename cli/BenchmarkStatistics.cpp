#include "cli/BenchmarkStatistics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace cli {

TSampleSummary SummariseSample(std::vector<double> Values) {
    if (Values.empty())
        throw std::invalid_argument("no values to summarise");
    const double n = static_cast<double>(Values.size());
    const double mean = std::accumulate(Values.begin(), Values.end(), 0.0) / n;
    std::sort(Values.begin(), Values.end());
    const std::size_t middle = Values.size() / 2;
    const double median =
        Values.size() % 2 == 1 ? Values[middle] : (Values[middle - 1] + Values[middle]) / 2;
    double squares = 0;
    for (double v : Values)
        squares += (v - mean) * (v - mean);
    // For 2, 4 and 6 the mean is 4, the squares add up to 8 and the deviation is sqrt(8 / 2) = 2.
    const double deviation = Values.size() > 1 ? std::sqrt(squares / (n - 1)) : 0.0;
    return {mean, median, deviation, mean != 0 ? deviation / mean : 0.0};
}

std::uint32_t MedianScore(std::vector<std::uint32_t> Scores) {
    if (Scores.empty())
        throw std::invalid_argument("no scores");
    std::sort(Scores.begin(), Scores.end());
    const std::size_t middle = Scores.size() / 2;
    if (Scores.size() % 2 == 1)
        return Scores[middle];
    // The 64-bit sum cannot wrap for scores near the 32-bit limit. Adding 1 before halving rounds
    // a half up: 3 and 4 give 8 / 2 = 4.
    const std::uint64_t sum = std::uint64_t{Scores[middle - 1]} + Scores[middle];
    return static_cast<std::uint32_t>((sum + 1) / 2);
}

std::string SpreadText(const std::vector<std::uint32_t>& Sums) {
    if (Sums.empty())
        throw std::invalid_argument("no sums");
    const auto [low, high] = std::minmax_element(Sums.begin(), Sums.end());
    const double mean =
        std::accumulate(Sums.begin(), Sums.end(), 0.0) / static_cast<double>(Sums.size());
    const double spread = mean > 0 ? (double(*high) - double(*low)) * 100.0 / mean : 0.0;
    char text[32];
    // to_chars writes the decimal point whatever the locale says.
    const auto result =
        std::to_chars(text, text + sizeof text, spread, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

} // namespace cli
