/*
 * Reduces measured repeats to summaries, ratios with confidence intervals, rank ranges and
 * verdicts. Percentile underlies the medians, the spread and the interval bounds. For a ratio, the
 * pairs are grouped by worker, an estimator gives the point value, and the bootstrap runs the same
 * estimator on redrawn workers and rounds to get the interval. Rank ranges and verdicts are then
 * decided from interval bounds alone, apart from the rank itself, which follows the point ratio. A
 * fixed Seed makes a bootstrap repeatable.
 */
#include "bench/ComparisonStatistics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

// Interpolates linearly between the two ranks around Fraction * (size - 1): for 1, 2, 3, 4 and
// Fraction 0.5 the position is 1.5, so the result is halfway between 2 and 3, 2.5. Fraction must
// lie in 0 .. 1. Values is partly reordered, so a caller that needs its order must pass a copy.
double Percentile(std::vector<double>& Values, double Fraction) {
    if (Values.empty())
        throw std::invalid_argument("Percentile of an empty sample");
    const double position = Fraction * static_cast<double>(Values.size() - 1);
    const auto lower = static_cast<std::size_t>(std::floor(position));
    std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(lower),
                     Values.end());
    const double low = Values[lower];
    // The position is the last rank, as with Fraction 1 or a single value: there is no next rank
    // to interpolate towards, and min_element would get an empty range.
    if (lower + 1 >= Values.size())
        return low;
    // After nth_element everything behind lower is at least Values[lower]; the next rank is the
    // smallest of them.
    const double high =
        *std::min_element(Values.begin() + static_cast<std::ptrdiff_t>(lower) + 1, Values.end());
    return low + (position - static_cast<double>(lower)) * (high - low);
}

double Median(std::vector<double> Values) {
    return Percentile(Values, 0.5);
}

// An empty sample returns early with Count 0, before any percentile or division could fail on it.
TSampleSummary Summarise(const std::vector<double>& Values) {
    TSampleSummary s;
    s.Count = Values.size();
    if (Values.empty())
        return s;
    // Percentile reorders its argument, so it works on a copy. The reordering does not disturb
    // later percentiles, which depend on the values and not on their order.
    std::vector<double> work = Values;
    s.Minimum = *std::min_element(work.begin(), work.end());
    s.Percentile10 = Percentile(work, 0.1);
    s.Median = Percentile(work, 0.5);
    double sum = 0;
    for (double v : Values)
        sum += v;
    s.Mean = sum / static_cast<double>(s.Count);
    double squares = 0;
    for (double v : Values)
        squares += (v - s.Mean) * (v - s.Mean);
    // Divides by Count - 1, the sample standard deviation; a single value has no spread to
    // estimate and gets 0 instead of 0 / 0.
    s.StdDev = s.Count > 1 ? std::sqrt(squares / static_cast<double>(s.Count - 1)) : 0;
    // The copy is overwritten with distances from the median, so this must follow the percentiles
    // of the values themselves. For 1, 2, 9 the median is 2, the distances are 1, 0, 7 and Mad is
    // 1.
    for (std::size_t i = 0; i < work.size(); ++i)
        work[i] = std::fabs(Values[i] - s.Median);
    s.Mad = Percentile(work, 0.5);
    s.Cv = s.Mean != 0 ? s.StdDev / s.Mean : 0;
    // The factor 1.4826 scales the median absolute deviation to the standard deviation of normally
    // distributed data, which makes RobustCv comparable with Cv.
    s.RobustCv = s.Median != 0 ? 1.4826 * s.Mad / s.Median : 0;
    return s;
}

const char* RatioEstimatorName(TRatioEstimator Estimator) {
    switch (Estimator) {
    case TRatioEstimator::PairedMedian:
        return "paired-median";
    case TRatioEstimator::MedianRatio:
        return "median-ratio";
    case TRatioEstimator::MinimumRatio:
        return "minimum-ratio";
    case TRatioEstimator::WorkerMedian:
        return "worker-median";
    }
    return "?";
}

namespace {

// The estimate over pairs given by index, so that a resample needs no copy of the pairs.
class TEstimator {
public:
    explicit TEstimator(TRatioEstimator Kind) : Kind(Kind) {}

    // Chosen lists the pairs worker by worker; GroupEnds holds where each worker's part ends
    // (a worker drawn twice by the bootstrap is two groups).
    double operator()(const std::vector<TPairedRepeat>& Pairs,
                      const std::vector<std::size_t>& Chosen,
                      const std::vector<std::size_t>& GroupEnds) {
        switch (Kind) {
        // Takes the median ratio within each group, then the median of those, so a worker with
        // many pairs weighs no more than one with few. No group may be empty, since Percentile
        // raises on an empty sample.
        case TRatioEstimator::WorkerMedian: {
            B.clear();
            std::size_t begin = 0;
            for (std::size_t end : GroupEnds) {
                A.clear();
                for (std::size_t k = begin; k < end; ++k)
                    A.push_back(Pairs[Chosen[k]].Entry / Pairs[Chosen[k]].Baseline);
                B.push_back(Percentile(A, 0.5));
                begin = end;
            }
            return Percentile(B, 0.5);
        }
        case TRatioEstimator::PairedMedian:
            A.clear();
            for (std::size_t i : Chosen)
                A.push_back(Pairs[i].Entry / Pairs[i].Baseline);
            return Percentile(A, 0.5);
        // Takes the medians of the two sides separately, so the pairing no longer matters. For the
        // pairs 2/1, 3/3 and 8/4 this gives 3 / 3 = 1, where PairedMedian gives the median of 2,
        // 1, 2, which is 2.
        case TRatioEstimator::MedianRatio:
            A.clear();
            B.clear();
            for (std::size_t i : Chosen) {
                A.push_back(Pairs[i].Entry);
                B.push_back(Pairs[i].Baseline);
            }
            return Percentile(A, 0.5) / Percentile(B, 0.5);
        // The two minima may come from different pairs. Chosen must not be empty, as its first
        // element starts both.
        case TRatioEstimator::MinimumRatio: {
            double entry = Pairs[Chosen[0]].Entry, baseline = Pairs[Chosen[0]].Baseline;
            for (std::size_t i : Chosen) {
                entry = std::min(entry, Pairs[i].Entry);
                baseline = std::min(baseline, Pairs[i].Baseline);
            }
            return entry / baseline;
        }
        }
        return 1;
    }

private:
    TRatioEstimator Kind;
    // Scratch space kept between calls so that thousands of resamples reuse the same memory. One
    // estimator therefore must not be called from two threads at once.
    std::vector<double> A, B;
};

// The pairs' indices grouped by worker, and where each worker's group ends.
struct TWorkerGroups {
    std::vector<std::vector<std::size_t>> Workers;
    // Ends holds running totals into All: workers with 3 and 2 pairs give 3 and 5.
    std::vector<std::size_t> All, Ends;

    explicit TWorkerGroups(const std::vector<TPairedRepeat>& Pairs) {
        // The map orders the groups by worker number, so their order, and with it what a seeded
        // draw picks, does not depend on which worker comes first in Pairs.
        std::map<int, std::vector<std::size_t>> byWorker;
        for (std::size_t i = 0; i < Pairs.size(); ++i)
            byWorker[Pairs[i].Worker].push_back(i);
        for (auto& [worker, indices] : byWorker) {
            All.insert(All.end(), indices.begin(), indices.end());
            Ends.push_back(All.size());
            Workers.push_back(std::move(indices));
        }
    }
};

} // namespace

double EstimateRatio(const std::vector<TPairedRepeat>& Pairs, TRatioEstimator Estimator) {
    if (Pairs.empty())
        throw std::invalid_argument("Ratio of no paired repeats");
    TEstimator estimate(Estimator);
    const TWorkerGroups groups(Pairs);
    return estimate(Pairs, groups.All, groups.Ends);
}

// Resamples on two levels: workers are drawn with replacement, then rounds within each drawn
// worker. Repeats of one worker share its conditions, so drawing pairs from one common pool would
// understate the variation between workers.
TRatioInterval BootstrapRatio(const std::vector<TPairedRepeat>& Pairs, TRatioEstimator Estimator,
                              int Resamples, std::uint64_t Seed, double Confidence) {
    if (Pairs.empty())
        throw std::invalid_argument("Ratio of no paired repeats");
    TEstimator estimate(Estimator);
    const TWorkerGroups groups(Pairs);
    const std::vector<std::vector<std::size_t>>& workers = groups.Workers;
    TRatioInterval interval;
    interval.Ratio = estimate(Pairs, groups.All, groups.Ends);

    std::mt19937_64 random(Seed);
    std::uniform_int_distribution<std::size_t> pickWorker(0, workers.size() - 1);
    std::vector<double> estimates;
    estimates.reserve(static_cast<std::size_t>(std::max(Resamples, 1)));
    std::vector<std::size_t> chosen, ends;
    chosen.reserve(Pairs.size());
    for (int r = 0; r < Resamples; ++r) {
        chosen.clear();
        ends.clear();
        for (std::size_t w = 0; w < workers.size(); ++w) {
            // With one worker there is nothing to choose between, and the interval reflects only
            // the variation among its rounds.
            const std::vector<std::size_t>& rounds =
                workers.size() == 1 ? workers[0] : workers[pickWorker(random)];
            std::uniform_int_distribution<std::size_t> pickRound(0, rounds.size() - 1);
            for (std::size_t k = 0; k < rounds.size(); ++k)
                chosen.push_back(rounds[pickRound(random)]);
            ends.push_back(chosen.size());
        }
        estimates.push_back(estimate(Pairs, chosen, ends));
    }
    // Resamples of 0 or less leaves no estimates to take percentiles of; the interval shrinks to
    // the point.
    if (estimates.empty())
        return {interval.Ratio, interval.Ratio, interval.Ratio};
    // A Confidence of 0.95 leaves 0.025 on each side, so the bounds are the 2.5th and 97.5th
    // percentiles of the estimates.
    const double tail = (1 - Confidence) / 2;
    interval.Low = Percentile(estimates, tail);
    interval.High = Percentile(estimates, 1 - tail);
    // A percentile interval of a skewed estimate may miss the estimate itself; the verdict
    // must never be surer than the point it reports.
    interval.Low = std::min(interval.Low, interval.Ratio);
    interval.High = std::max(interval.High, interval.Ratio);
    return interval;
}

// Bootstraps the weighted mean of the parts' ratios. Ratios 1.2 and 0.9 with weights 1 and 2 give
// (1.2 + 1.8) / 3 = 1. Weights need not add up to 1, as the sum is divided by their total.
TRatioInterval BootstrapWeightedRatio(const std::vector<std::vector<TPairedRepeat>>& Parts,
                                      const std::vector<double>& Weights, TRatioEstimator Estimator,
                                      int Resamples, std::uint64_t Seed, double Confidence) {
    if (Parts.empty() || Parts.size() != Weights.size())
        throw std::invalid_argument("A weighted ratio needs one weight per part");
    double total = 0;
    for (double w : Weights) {
        // Written as a negated comparison so that a NaN weight is refused too.
        if (!(w >= 0))
            throw std::invalid_argument("A weight must not be negative");
        total += w;
    }
    if (!(total > 0))
        throw std::invalid_argument("The weights must not all be 0");
    std::vector<TWorkerGroups> groups;
    std::vector<double> points;
    TEstimator estimate(Estimator);
    // Per part: the position of each worker's group, by the worker's number.
    std::vector<std::map<int, std::size_t>> groupOf(Parts.size());
    std::vector<int> workers;
    for (std::size_t k = 0; k < Parts.size(); ++k) {
        if (Parts[k].empty())
            throw std::invalid_argument("Ratio of no paired repeats");
        groups.emplace_back(Parts[k]);
        points.push_back(estimate(Parts[k], groups.back().All, groups.back().Ends));
        for (std::size_t g = 0; g < groups.back().Workers.size(); ++g) {
            // The pairs of a group share one worker, so the first one tells its number.
            const int worker = Parts[k][groups.back().Workers[g][0]].Worker;
            groupOf[k][worker] = g;
            workers.push_back(worker);
        }
    }
    // The sorted union of the workers of all parts; the draws below are positions in this list,
    // not worker numbers.
    std::sort(workers.begin(), workers.end());
    workers.erase(std::unique(workers.begin(), workers.end()), workers.end());
    const auto combine = [&](const std::vector<double>& Ratios) {
        double sum = 0;
        for (std::size_t k = 0; k < Ratios.size(); ++k)
            sum += Weights[k] * Ratios[k];
        return sum / total;
    };
    TRatioInterval interval;
    interval.Ratio = combine(points);

    std::mt19937_64 random(Seed);
    std::uniform_int_distribution<std::size_t> pickWorker(0, workers.size() - 1);
    std::vector<double> estimates, ratios(Parts.size());
    std::vector<std::size_t> drawn, chosen, ends;
    for (int r = 0; r < Resamples; ++r) {
        // The workers are drawn once per resample and used for every part, so that a worker's
        // influence on several parts stays together in the combined ratio.
        drawn.clear();
        for (std::size_t w = 0; w < workers.size(); ++w)
            drawn.push_back(workers.size() == 1 ? 0 : pickWorker(random));
        for (std::size_t k = 0; k < Parts.size(); ++k) {
            chosen.clear();
            ends.clear();
            for (std::size_t w : drawn) {
                const auto g = groupOf[k].find(workers[w]);
                if (g == groupOf[k].end())
                    continue; // this worker has no pairs in this part
                const std::vector<std::size_t>& rounds = groups[k].Workers[g->second];
                std::uniform_int_distribution<std::size_t> pickRound(0, rounds.size() - 1);
                for (std::size_t i = 0; i < rounds.size(); ++i)
                    chosen.push_back(rounds[pickRound(random)]);
                ends.push_back(chosen.size());
            }
            // If none of the drawn workers has pairs in this part, its point estimate stands in,
            // because the estimator cannot work on an empty choice.
            ratios[k] = chosen.empty() ? points[k] : estimate(Parts[k], chosen, ends);
        }
        estimates.push_back(combine(ratios));
    }
    if (estimates.empty())
        return {interval.Ratio, interval.Ratio, interval.Ratio};
    const double tail = (1 - Confidence) / 2;
    interval.Low = std::min(Percentile(estimates, tail), interval.Ratio);
    interval.High = std::max(Percentile(estimates, 1 - tail), interval.Ratio);
    return interval;
}

// Rank orders by the point ratio; Low and High count the entries whose intervals lie wholly below
// or above. For intervals 0.9 .. 1.0, 0.98 .. 1.1 and 1.2 .. 1.3 the first two overlap and both
// get the range 1 .. 2, while the third gets 3 .. 3.
std::vector<TRankRange> RankRanges(const std::vector<TRatioInterval>& Intervals) {
    const int n = static_cast<int>(Intervals.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // Being stable, the sort gives entries with equal ratios successive ranks in the order they
    // were passed.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return Intervals[static_cast<std::size_t>(a)].Ratio <
               Intervals[static_cast<std::size_t>(b)].Ratio;
    });
    std::vector<TRankRange> ranges(static_cast<std::size_t>(n));
    for (int place = 0; place < n; ++place)
        ranges[static_cast<std::size_t>(order[static_cast<std::size_t>(place)])].Rank = place + 1;
    for (int i = 0; i < n; ++i) {
        const TRatioInterval& me = Intervals[static_cast<std::size_t>(i)];
        int below = 0, above = 0;
        for (int j = 0; j < n; ++j) {
            const TRatioInterval& other = Intervals[static_cast<std::size_t>(j)];
            // The comparisons are strict: intervals that merely touch count as overlapping and do
            // not narrow the range.
            below += j != i && other.High < me.Low;
            above += j != i && other.Low > me.High;
        }
        ranges[static_cast<std::size_t>(i)].Low = 1 + below;
        ranges[static_cast<std::size_t>(i)].High = n - above;
    }
    return ranges;
}

TVerdict DecideVerdict(double Low, double High, double Tolerance) {
    // 1 - 0.01 is not exactly 0.99 in binary: a slack far below any measured ratio's precision
    // keeps an interval ending on the band's edge on the side the rule puts it.
    const double slack = 1e-9;
    const double lowEdge = 1 - Tolerance, highEdge = 1 + Tolerance;
    if (Low >= lowEdge - slack && High <= highEdge + slack)
        return TVerdict::Same;
    if (High < lowEdge - slack)
        return TVerdict::Faster;
    if (Low > highEdge + slack)
        return TVerdict::Slower;
    return TVerdict::Unclear;
}

// Baseline and Unsettled are named here although DecideVerdict does not return them; they have to
// be set elsewhere.
const char* VerdictName(TVerdict Verdict) {
    switch (Verdict) {
    case TVerdict::Baseline:
        return "baseline";
    case TVerdict::Same:
        return "same";
    case TVerdict::Faster:
        return "faster";
    case TVerdict::Slower:
        return "slower";
    case TVerdict::Unclear:
        return "unclear";
    case TVerdict::Unsettled:
        return "unsettled";
    }
    return "?";
}
