/*
 * Drives a staged measurement: take a stage of rounds, look at the intervals, drop the entries
 * that have settled, and repeat until none is left or the cap is reached. The set of active
 * entries is the only state carried from one look to the next, and an entry dropped from it does
 * not return. The baseline's flag in that set doubles as the signal to go on.
 */
#include "bench/ComparisonStopping.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

bool PreciseEnough(const TRatioInterval& Interval, double PrecisionPercent) {
    // Written as a negation so that a NaN ratio is refused too, along with the zero that would
    // break the division.
    if (!(Interval.Ratio > 0))
        return false;
    // An interval of 0.98 to 1.02 around 1.00 gives 0.02, that is 2 %.
    const double halfWidth = (Interval.High - Interval.Low) / 2 / Interval.Ratio;
    // The same slack as the verdicts': an interval exactly at the precision meets it.
    return halfWidth * 100 <= PrecisionPercent + 1e-9;
}

std::vector<bool> StillTakingRounds(const std::vector<TLookedInterval>& Bench, int Baseline,
                                    const std::vector<bool>& Active, double PrecisionPercent) {
    std::vector<TRatioInterval> intervals;
    for (const TLookedInterval& b : Bench)
        intervals.push_back(b.Interval);
    // Ranked over all entries, stopped ones included, so that ranges[e] belongs to Bench[e] and a
    // stopped entry's interval can still overlap an active one's.
    const std::vector<TRankRange> ranges = RankRanges(intervals);
    std::vector<bool> next(Bench.size(), false);
    bool any = false;
    for (std::size_t e = 0; e < Bench.size(); ++e) {
        if (static_cast<int>(e) == Baseline || !Active[e])
            continue;
        // An unpaired entry stays active whatever its interval or rank, if need be up to the cap.
        const bool settled =
            Bench[e].Paired &&
            (PreciseEnough(Bench[e].Interval, PrecisionPercent) || ranges[e].Low == ranges[e].High);
        next[e] = !settled;
        any = any || next[e];
    }
    next[static_cast<std::size_t>(Baseline)] = any;
    return next;
}

TStagedRun RunUntilSettled(int Count, int Baseline, const TStoppingRule& Rule,
                           const std::function<void(const std::vector<bool>&)>& Stage,
                           const std::function<std::vector<TLookedInterval>()>& Look,
                           const std::function<double()>& Elapsed) {
    if (Count < 1 || Baseline < 0 || Baseline >= Count)
        throw std::invalid_argument("The baseline is not one of the entries");
    TStagedRun run;
    run.Unsettled.assign(static_cast<std::size_t>(Count), false);
    std::vector<bool> active(static_cast<std::size_t>(Count), true);
    // A lone baseline has nothing to be compared with, so no stage is run and Looks stays 0.
    if (Count == 1)
        return run;
    while (true) {
        Stage(active);
        const std::vector<TLookedInterval> bench = Look();
        ++run.Looks;
        const std::vector<bool> next =
            StillTakingRounds(bench, Baseline, active, Rule.PrecisionPercent);
        const bool capped = run.Looks >= Rule.Looks || Elapsed() >= Rule.MaxSeconds;
        // The early looks discard next, unless the cap falls on one of them: then it decides who
        // is unsettled.
        if (run.Looks < LeastLooks && !capped)
            continue; // every entry takes the next stage too
        active = next;
        if (!active[static_cast<std::size_t>(Baseline)])
            return run;
        if (capped) {
            for (int e = 0; e < Count; ++e)
                run.Unsettled[static_cast<std::size_t>(e)] =
                    e != Baseline && active[static_cast<std::size_t>(e)];
            return run;
        }
    }
}
