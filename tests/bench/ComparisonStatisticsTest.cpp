// The comparison's statistics on fixed inputs, and its intervals' coverage on synthetic data.
#include "bench/ComparisonStatistics.h"
#include "tests/bench/EnumPrinters.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

struct TSummaryCase {
    const char* Name;
    std::vector<double> Values;
    TSampleSummary Expected;
};

void PrintTo(const TSummaryCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class SampleSummary : public ::testing::TestWithParam<TSummaryCase> {};

TEST_P(SampleSummary, MatchesHandComputedFigures) {
    const TSummaryCase& c = GetParam();
    const TSampleSummary s = Summarise(c.Values);
    const TSampleSummary& e = c.Expected;
    EXPECT_EQ(s.Count, c.Values.size());
    EXPECT_DOUBLE_EQ(s.Minimum, e.Minimum);
    EXPECT_DOUBLE_EQ(s.Percentile10, e.Percentile10);
    EXPECT_DOUBLE_EQ(s.Median, e.Median);
    EXPECT_DOUBLE_EQ(s.Mean, e.Mean);
    EXPECT_NEAR(s.StdDev, e.StdDev, 1e-12);
    EXPECT_DOUBLE_EQ(s.Mad, e.Mad);
    EXPECT_NEAR(s.Cv, e.Cv, 1e-12);
    EXPECT_NEAR(s.RobustCv, e.RobustCv, 1e-12);
}

// Fields: count (ignored), minimum, 10th percentile, median, mean, stddev, MAD, cv, robust cv.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleSummary,
    ::testing::Values(
        TSummaryCase{"one_value", {5}, {1, 5, 5, 5, 5, 0, 0, 0, 0}},
        // Unsorted, even count: the median and 10th percentile interpolate between ranks.
        TSummaryCase{
            "even_unsorted",
            {4, 1, 3, 2},
            {4, 1, 1.3, 2.5, 2.5, std::sqrt(5.0 / 3), 1, std::sqrt(5.0 / 3) / 2.5, 1.4826 / 2.5}},
        // One slow outlier moves mean, stddev and cv but neither median nor MAD.
        TSummaryCase{"outlier",
                     {3, 1, 100, 2, 4},
                     {5, 1, 1.4, 3, 22, std::sqrt(1902.5), 1, std::sqrt(1902.5) / 22, 1.4826 / 3}},
        TSummaryCase{"all_equal", {7, 7, 7}, {3, 7, 7, 7, 7, 0, 0, 0, 0}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(SampleSummary, EmptySampleHasNoFiguresAndPercentileRefusesIt) {
    EXPECT_EQ(Summarise({}).Count, 0u);
    std::vector<double> empty;
    EXPECT_THROW(Percentile(empty, 0.5), std::invalid_argument);
}

struct TVerdictCase {
    double Low, High;
    TVerdict Expected;
};

class VerdictRule : public ::testing::TestWithParam<TVerdictCase> {};

TEST_P(VerdictRule, FollowsTheOnePercentBand) {
    const TVerdictCase& c = GetParam();
    EXPECT_EQ(DecideVerdict(c.Low, c.High, 0.01), c.Expected)
        << "[" << c.Low << ", " << c.High << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictRule,
    ::testing::Values(
        TVerdictCase{0.995, 1.005, TVerdict::Same},
        TVerdictCase{0.99, 1.01, TVerdict::Same}, // the band's edges are inside
        TVerdictCase{0.9899, 1.005, TVerdict::Unclear},
        TVerdictCase{0.995, 1.0101, TVerdict::Unclear}, TVerdictCase{0.90, 0.98, TVerdict::Faster},
        TVerdictCase{0.97, 0.99, TVerdict::Unclear}, // touches the band: not beyond
        TVerdictCase{0.97, 0.995, TVerdict::Unclear}, TVerdictCase{1.02, 1.40, TVerdict::Slower},
        TVerdictCase{1.01, 1.03, TVerdict::Unclear}, TVerdictCase{0.95, 1.05, TVerdict::Unclear}),
    [](const auto& Info) {
        char name[64];
        std::snprintf(name, sizeof name, "%g_to_%g", Info.param.Low, Info.param.High);
        return TestNameFrom(name);
    });

TEST(VerdictRule, ToleranceWidensTheBand) {
    EXPECT_EQ(DecideVerdict(0.97, 1.02, 0.05), TVerdict::Same);
    EXPECT_EQ(DecideVerdict(0.97, 1.02, 0.01), TVerdict::Unclear);
    EXPECT_STREQ(VerdictName(TVerdict::Unclear), "unclear");
    EXPECT_STREQ(VerdictName(TVerdict::Faster), "faster");
}

struct TEstimatorCase {
    TRatioEstimator Estimator;
    double Expected;
};

class RatioEstimators : public ::testing::TestWithParam<TEstimatorCase> {};

// Per-round ratios 2, 1, 2.5; the entry's median 3 and the baseline's 3; fastest 2 and 1.
TEST_P(RatioEstimators, DifferOnOneSkewedSample) {
    const std::vector<TPairedRepeat> pairs = {{0, 2, 1}, {0, 3, 3}, {0, 10, 4}};
    EXPECT_DOUBLE_EQ(EstimateRatio(pairs, GetParam().Estimator), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RatioEstimators,
                         ::testing::Values(TEstimatorCase{TRatioEstimator::PairedMedian, 2.0},
                                           TEstimatorCase{TRatioEstimator::MedianRatio, 1.0},
                                           TEstimatorCase{TRatioEstimator::MinimumRatio, 2.0},
                                           TEstimatorCase{TRatioEstimator::WorkerMedian, 2.0}),
                         [](const auto& Info) {
                             return TestNameFrom(RatioEstimatorName(Info.param.Estimator));
                         });

TEST(RatioEstimators, WorkerMedianLetsNoProcessOutvoteTheOthers) {
    // Two processes agree on 1.0; a third, with more rounds, sees 1.3 throughout.
    std::vector<TPairedRepeat> pairs;
    for (int r = 0; r < 5; ++r) {
        pairs.push_back({0, 1.0, 1.0});
        pairs.push_back({1, 2.0, 2.0});
    }
    for (int r = 0; r < 20; ++r)
        pairs.push_back({2, 1.3, 1.0});
    EXPECT_DOUBLE_EQ(EstimateRatio(pairs, TRatioEstimator::PairedMedian), 1.3);
    EXPECT_DOUBLE_EQ(EstimateRatio(pairs, TRatioEstimator::WorkerMedian), 1.0);
    // Resampling the processes can draw the odd one twice: the interval reaches 1.3.
    const TRatioInterval i = BootstrapRatio(pairs, TRatioEstimator::WorkerMedian, 500, 9);
    EXPECT_DOUBLE_EQ(i.Low, 1.0);
    EXPECT_DOUBLE_EQ(i.High, 1.3);
}

TEST(RatioEstimators, PairingCancelsDriftThatSpoilsTheMedians) {
    // The machine slows down fourfold during the run; the entry is 10 % slower in every round.
    // Uneven turns (more baseline turns late) would fool a ratio of medians, not the pairs.
    std::vector<TPairedRepeat> pairs;
    for (int r = 0; r < 9; ++r)
        pairs.push_back({0, 1.1 * (1 + r * 0.4), 1 + r * 0.4});
    EXPECT_NEAR(EstimateRatio(pairs, TRatioEstimator::PairedMedian), 1.1, 1e-12);
    const TRatioInterval i = BootstrapRatio(pairs, TRatioEstimator::PairedMedian, 500, 3);
    EXPECT_NEAR(i.Low, 1.1, 1e-12);
    EXPECT_NEAR(i.High, 1.1, 1e-12);
}

TEST(Bootstrap, SameSeedSameIntervalAndTheEstimateLiesInside) {
    std::mt19937_64 random(11);
    std::lognormal_distribution<double> noise(0, 0.05);
    std::vector<TPairedRepeat> pairs;
    for (int r = 0; r < 200; ++r)
        pairs.push_back({r % 4, 1.03 * noise(random), noise(random)});
    for (TRatioEstimator e : {TRatioEstimator::PairedMedian, TRatioEstimator::MedianRatio,
                              TRatioEstimator::MinimumRatio, TRatioEstimator::WorkerMedian}) {
        const TRatioInterval a = BootstrapRatio(pairs, e, 400, 5);
        const TRatioInterval b = BootstrapRatio(pairs, e, 400, 5);
        EXPECT_EQ(a.Low, b.Low);
        EXPECT_EQ(a.High, b.High);
        EXPECT_DOUBLE_EQ(a.Ratio, EstimateRatio(pairs, e));
        EXPECT_LE(a.Low, a.Ratio);
        EXPECT_GE(a.High, a.Ratio);
        EXPECT_LT(a.Low, a.High) << RatioEstimatorName(e);
    }
    EXPECT_THROW(BootstrapRatio({}, TRatioEstimator::PairedMedian, 10, 1), std::invalid_argument);
}

// A skewed sample: one worker of nine rounds near the baseline's time, another cut short after
// one round far off it. The pooled median of the ten per-round ratios is (100 + 101) / 2 / 100 =
// 1.005 in both cases, but resampling the workers rarely gives the pool's own mix, so the
// percentiles of few resamples can lie wholly on one side of it. The reported interval still
// holds the reported ratio: a verdict is never surer than its estimate.
TEST(Bootstrap, TheEstimateStaysInsideItsIntervalOnASkewedSample) {
    const std::vector<std::vector<double>> cases = {
        {103, 97, 102, 97, 101, 104, 98, 100, 100, 329}, // the odd worker slow
        {96, 278, 100, 246, 99, 97, 101, 102, 186, 98},  // the odd worker at the pool's low end
    };
    for (const std::vector<double>& entry : cases) {
        std::vector<TPairedRepeat> pairs;
        for (std::size_t r = 0; r < entry.size(); ++r)
            pairs.push_back({r + 1 < entry.size() ? 0 : 1, entry[r], 100});
        const TRatioInterval i = BootstrapRatio(pairs, TRatioEstimator::PairedMedian, 23, 1);
        EXPECT_DOUBLE_EQ(i.Ratio, 1.005);
        EXPECT_LE(i.Low, i.Ratio) << "odd worker " << entry.back();
        EXPECT_GE(i.High, i.Ratio) << "odd worker " << entry.back();
    }
}

// The share of synthetic data sets whose 95 % interval holds the true ratio. Each set has
// Workers processes of Rounds rounds; each process carries its own bias of the entry (log-normal
// with spread WorkerBias, median 1), every repeat log-normal noise around a drifting machine.
double Coverage(int Workers, int Rounds, double WorkerBias, bool KeepWorkers) {
    const double trueRatio = 1.02;
    std::mt19937_64 random(2024);
    std::lognormal_distribution<double> noise(0, 0.04), bias(0, WorkerBias);
    std::normal_distribution<double> step(0, 0.02);
    const int sets = 300;
    int covered = 0;
    for (int s = 0; s < sets; ++s) {
        std::vector<TPairedRepeat> pairs;
        double drift = 1;
        for (int w = 0; w < Workers; ++w) {
            const double b = WorkerBias > 0 ? bias(random) : 1;
            for (int r = 0; r < Rounds; ++r) {
                drift = std::max(0.5, drift + step(random));
                pairs.push_back({KeepWorkers ? w : 0, trueRatio * b * drift * noise(random),
                                 drift * noise(random)});
            }
        }
        const TRatioInterval i = BootstrapRatio(pairs, TRatioEstimator::PairedMedian, 300,
                                                static_cast<std::uint64_t>(s));
        covered += i.Low <= trueRatio && trueRatio <= i.High;
    }
    return double(covered) / sets;
}

TEST(Bootstrap, CoversTheTrueRatioAboutAsOftenAsItClaims) {
    const double coverage = Coverage(1, 120, 0, true);
    EXPECT_GE(coverage, 0.90);
    EXPECT_LE(coverage, 0.99);
}

// The same for Bench: the share of synthetic data sets whose 95 % interval of the weighted ratio
// holds the true one. Three parts with ratios 0.9, 1.0 and 1.1 weighed 2500 : 530 : 6000 (true
// ratio (2250 + 530 + 6600) / 9030), one worker of Rounds rounds each, log-normal noise on
// every repeat around a drifting machine.
double BenchCoverage(int Sets, int Rounds) {
    const double ratios[] = {0.9, 1.0, 1.1};
    const std::vector<double> weights = {2500, 530, 6000};
    const double trueRatio = (2500 * 0.9 + 530 * 1.0 + 6000 * 1.1) / 9030;
    std::mt19937_64 random(77);
    std::lognormal_distribution<double> noise(0, 0.04);
    std::normal_distribution<double> step(0, 0.02);
    int covered = 0;
    for (int s = 0; s < Sets; ++s) {
        std::vector<std::vector<TPairedRepeat>> parts(3);
        for (int k = 0; k < 3; ++k) {
            double drift = 1;
            for (int r = 0; r < Rounds; ++r) {
                drift = std::max(0.5, drift + step(random));
                parts[k].push_back({0, ratios[k] * drift * noise(random), drift * noise(random)});
            }
        }
        const TRatioInterval i = BootstrapWeightedRatio(
            parts, weights, TRatioEstimator::PairedMedian, 300, static_cast<std::uint64_t>(s));
        covered += i.Low <= trueRatio && trueRatio <= i.High;
    }
    return double(covered) / Sets;
}

TEST(Bootstrap, BenchIntervalCoversTheTrueRatioAboutAsOftenAsItClaims) {
    // 600 sets: a share of sets covered is binomial, with a standard deviation of
    // sqrt(0.95 x 0.05 / 600) = 0.0089 at a true 95 %; three of them either side allow 0.923 to
    // 0.977. An interval cut at 5 % in both tails (90 %) lies about six below.
    const double coverage = BenchCoverage(600, 60);
    EXPECT_GE(coverage, 0.923);
    EXPECT_LE(coverage, 0.977);
}

TEST(Bootstrap, ResamplingWorkersKeepsCoverageWhenProcessesDiffer) {
    // A bias per process the rounds cannot show: pooled as one sample the interval is far too
    // narrow; resampled by worker it widens to cover most of the time.
    const double pooled = Coverage(10, 40, 0.04, false);
    const double byWorker = Coverage(10, 40, 0.04, true);
    EXPECT_LT(pooled, 0.6);
    EXPECT_GE(byWorker, 0.8);
}

} // namespace
