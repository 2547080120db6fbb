// Measuring to a precision instead of for a fixed time: the rounds are taken in stages, and after
// each stage (a look) the Bench intervals decide which entries go on taking rounds.
//
// An entry stops taking rounds at the first look, from the LeastLooks-th on, at which its Bench
// interval's half-width, relative to its ratio, is at most the precision asked, or at which its
// interval overlaps no other entry's (its range of ranks, RankRanges, is a single rank). Before
// that every entry goes on: an interval from the first stage's few workers covers its ratio
// less often than asked (the bootstrap resamples the workers, and a handful of them
// understates how placements differ), and an entry far from the others would settle there on
// its rank alone. The baseline takes rounds as
// long as any other entry does. The run ends when no entry takes rounds, or at its cap: after
// the look at which MaxSeconds have passed or the MaxLooks-th look; entries still taking rounds
// then are unsettled.
//
// The intervals are looked at up to MaxLooks times, so a look judges them at the level
// LookConfidence (1 - 0.05 / MaxLooks, Bonferroni): the chance that any look stops an entry on
// an interval that misses its ratio stays at most 5 %. The intervals reported at the end are
// the ordinary 95 % ones.
#pragma once

#include "bench/ComparisonStatistics.h"

#include <functional>
#include <vector>

// The most looks a run takes; every look is judged at LookConfidence.
constexpr int MaxLooks = 20;
constexpr double LookConfidence = 1 - 0.05 / MaxLooks;
// Rounds per worker and sub-benchmark in a stage, when one whole deal of the entries still
// taking rounds is not longer.
constexpr int StageRounds = 10;
// The first look at which an entry may stop taking rounds: with batches of 8 workers, the
// first three stages are 48 workers.
constexpr int LeastLooks = 3;

struct TStoppingRule {
    double PrecisionPercent = 1; // the Bench interval's half-width, % of the ratio
    double MaxSeconds = 300;
    int Looks = MaxLooks;
};

// Bench of one entry as a look sees it: its interval, and whether every sub-benchmark gave it
// pairs with the baseline (without them its interval says nothing).
struct TLookedInterval {
    TRatioInterval Interval;
    bool Paired = true;
};

// True when Interval's half-width, relative to its ratio, is at most PrecisionPercent.
bool PreciseEnough(const TRatioInterval& Interval, double PrecisionPercent);

// The entries of Active (true: still taking rounds) that go on after a look at Bench (every
// entry's, the baseline's included; entries no longer active keep their last interval). The
// baseline is active exactly when another entry is.
std::vector<bool> StillTakingRounds(const std::vector<TLookedInterval>& Bench, int Baseline,
                                    const std::vector<bool>& Active, double PrecisionPercent);

// Stages until every entry has settled (from the LeastLooks-th look on) or the cap is reached;
// at the cap, an entry whose interval meets the rule then is settled all the same, the others
// are unsettled. Stage(Active) takes one stage's
// rounds of the active entries; Look() evaluates every turn so far and gives each entry's Bench
// at LookConfidence; Elapsed() is the run's seconds so far. Returns per entry whether it was
// still taking rounds at the cap (never the baseline).
struct TStagedRun {
    std::vector<bool> Unsettled;
    int Looks = 0;
};
TStagedRun RunUntilSettled(int Count, int Baseline, const TStoppingRule& Rule,
                           const std::function<void(const std::vector<bool>&)>& Stage,
                           const std::function<std::vector<TLookedInterval>()>& Look,
                           const std::function<double()>& Elapsed);
