// The statistics of a comparison: summaries of repeat times, paired ratios with a bootstrap
// interval, and the verdict rule.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// A summary of one sample (times per call in nanoseconds).
struct TSampleSummary {
    std::size_t Count = 0;
    double Minimum = 0;
    double Percentile10 = 0;
    double Median = 0;
    double Mean = 0;
    double StdDev = 0;   // sample standard deviation (n - 1)
    double Mad = 0;      // median absolute deviation from the median, unscaled
    double Cv = 0;       // StdDev / Mean
    double RobustCv = 0; // 1.4826 x Mad / Median: the cv a normal sample of this MAD would have
};

// Linear interpolation between the closest ranks (the common "type 7" definition); Fraction in
// [0, 1]. The sample must not be empty; it is reordered.
double Percentile(std::vector<double>& Values, double Fraction);
double Median(std::vector<double> Values);
TSampleSummary Summarise(const std::vector<double>& Values);

// How the ratio of an entry to the baseline is taken from the paired repeats.
enum class TRatioEstimator {
    PairedMedian, // the median of the per-round ratios entry / baseline
    MedianRatio,  // the entry's median over the baseline's median
    MinimumRatio, // the entry's fastest repeat over the baseline's fastest
    WorkerMedian, // the median over worker processes of each one's median per-round ratio
};
const char* RatioEstimatorName(TRatioEstimator Estimator);

// The repeats of one entry and the baseline taken in the same round of the same worker process.
struct TPairedRepeat {
    int Worker;
    double Entry;    // time of the entry's repeat
    double Baseline; // time of the baseline's repeat in the same round
};

double EstimateRatio(const std::vector<TPairedRepeat>& Pairs, TRatioEstimator Estimator);

struct TRatioInterval {
    double Ratio = 1;
    double Low = 1;
    double High = 1;
};

// The estimate and its 95 % percentile-bootstrap interval. Resampling follows how the data was
// taken: first the worker processes (with replacement), then the rounds within each drawn
// worker, so that a difference between processes (code and data placement, the processor the
// process ran on) widens the interval instead of hiding in it. With one worker it is the plain
// bootstrap of rounds. Same pairs and seed, same interval.
TRatioInterval BootstrapRatio(const std::vector<TPairedRepeat>& Pairs, TRatioEstimator Estimator,
                              int Resamples, std::uint64_t Seed, double Confidence = 0.95);

// A weighted sum of ratios, Sum(Weights[k] x ratio_k) / Sum(Weights), each ratio_k estimated
// from Parts[k] (Bench from the three sub-benchmarks, weighed by the baseline's scores), with
// its 95 % interval from the same kind of bootstrap: each resample draws the worker processes
// once for all parts, then the rounds within each drawn worker and part. Every part must hold
// pairs; Weights has one non-negative weight per part, not all 0.
TRatioInterval BootstrapWeightedRatio(const std::vector<std::vector<TPairedRepeat>>& Parts,
                                      const std::vector<double>& Weights, TRatioEstimator Estimator,
                                      int Resamples, std::uint64_t Seed, double Confidence = 0.95);

// The ranks an entry's interval allows among entries whose times are given as ratios with
// intervals (lower is faster): Low = 1 + the number of entries whose interval lies wholly below
// this one's, High = n - the number whose interval lies wholly above it. Rank is its place
// when sorted by ratio (ties by position given), from 1.
struct TRankRange {
    int Rank;
    int Low;
    int High;
};
std::vector<TRankRange> RankRanges(const std::vector<TRatioInterval>& Intervals);

enum class TVerdict { Baseline, Same, Faster, Slower, Unclear, Unsettled };

// Ratio = entry time / baseline time. Same: the interval lies within [1 - Tolerance,
// 1 + Tolerance]; Faster: wholly below 1 - Tolerance; Slower: wholly above 1 + Tolerance;
// Unclear otherwise.
TVerdict DecideVerdict(double Low, double High, double Tolerance = 0.01);
// "baseline", "same", "faster", "slower", "unclear", "unsettled"
const char* VerdictName(TVerdict Verdict);
