// EvaluateComparison: from a result's turns to its outcomes (times, scores, ratios, verdicts)
// and the Bench of each entry.
#include "bench/Comparison.h"

#include "bench/BenchmarkData.h"
#include "bench/ComparisonTurns.h"
#include "bench/SubBenchmarkFrame.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Per entry and sub-benchmark: the pairs with the baseline the ratios rest on.
using TPairsOfEntries = std::vector<std::vector<std::vector<TPairedRepeat>>>;

// One sub-benchmark's turns by their rounds. Rounds are identified by worker and round number.
// A round is clean when the baseline's turn in it was not disturbed; in it, each undisturbed
// turn of another entry pairs with the baseline's.
class TSubBenchmarkRounds {
public:
    TSubBenchmarkRounds(const std::vector<TComparisonTurn>& Turns, int Baseline, double NsPerTick,
                        double Calls)
        : FTurns(Turns), FNsPerTick(NsPerTick), FCalls(Calls) {
        for (const TComparisonTurn& t : Turns)
            if (t.Entry == Baseline) {
                TRound& round = FRounds[{t.Worker, t.Round}];
                round.Baseline = TimePerCall(t);
                round.BaselineDisturbed = t.Disturbed;
            }
    }

    const std::vector<TComparisonTurn>& Turns() const { return FTurns; }
    // Nanoseconds per call of turn T.
    double TimePerCall(const TComparisonTurn& T) const {
        return static_cast<double>(T.Ticks) * FNsPerTick / FCalls;
    }
    // The baseline's time per call in T's round; not positive when the round has none.
    double BaselineTime(const TComparisonTurn& T) const {
        const auto r = FRounds.find({T.Worker, T.Round});
        return r == FRounds.end() ? -1 : r->second.Baseline;
    }
    bool CleanRound(const TComparisonTurn& T) const {
        const auto r = FRounds.find({T.Worker, T.Round});
        return r != FRounds.end() && r->second.Baseline > 0 && !r->second.BaselineDisturbed;
    }
    // The share of the turns that were disturbed.
    double DisturbedShare() const {
        std::size_t disturbed = 0;
        for (const TComparisonTurn& t : FTurns)
            disturbed += t.Disturbed;
        return FTurns.empty() ? 0 : double(disturbed) / double(FTurns.size());
    }
    // Per entry: its undisturbed turns in clean rounds.
    std::vector<std::size_t> CleanTurns(int Count) const {
        std::vector<std::size_t> clean(static_cast<std::size_t>(Count), 0);
        for (const TComparisonTurn& t : FTurns)
            clean[static_cast<std::size_t>(t.Entry)] += !t.Disturbed && CleanRound(t);
        return clean;
    }

private:
    struct TRound {
        double Baseline = -1;
        bool BaselineDisturbed = false;
    };
    const std::vector<TComparisonTurn>& FTurns;
    double FNsPerTick, FCalls;
    std::map<std::pair<int, int>, TRound> FRounds;
};

// The median over workers of the robust cv of the times within each (workers with fewer than 3
// left out; 0 when none has them).
double WorkerSpread(const std::map<int, std::vector<double>>& ByWorker) {
    std::vector<double> spreads;
    for (const auto& [worker, times] : ByWorker)
        if (times.size() >= 3)
            spreads.push_back(Summarise(times).RobustCv);
    return spreads.empty() ? 0 : Median(spreads);
}

// Entry O.Entry's times in the rounds used, its pairs with the baseline (Pairs), the turns left
// out and the spread within workers. The rounds used are the clean ones; on a machine so busy
// that hardly a pair ran undisturbed (UseAll), all of the entry's turns count: a wide interval
// then says what the machine allows.
void CollectTimes(TEntryOutcome& O, std::vector<TPairedRepeat>& Pairs,
                  const TSubBenchmarkRounds& Rounds, bool IsBaseline, bool UseAll) {
    O.Disturbed = 0;
    std::map<int, std::vector<double>> byWorker;
    for (const TComparisonTurn& t : Rounds.Turns()) {
        if (t.Entry != O.Entry)
            continue;
        if (!UseAll && (t.Disturbed || !Rounds.CleanRound(t))) {
            ++O.Disturbed;
            continue;
        }
        const double time = Rounds.TimePerCall(t);
        O.Times.push_back(time);
        byWorker[t.Worker].push_back(time);
        if (!IsBaseline) {
            const double baseline = Rounds.BaselineTime(t);
            if (baseline > 0)
                Pairs.push_back(TPairedRepeat{t.Worker, time, baseline});
        }
    }
    O.WorkerSpread = WorkerSpread(byWorker);
}

// O's summary and, for the baseline (or an entry without a ratio), the time per call its
// estimator rests on and its score: scale x the seconds a full repeat would take at that time.
void Score(TEntryOutcome& O, const TComparisonResult& Result, double NsPerTick) {
    O.Summary = Summarise(O.Times);
    O.TimePerCall =
        Result.Estimator == TRatioEstimator::MinimumRatio ? O.Summary.Minimum : O.Summary.Median;
    const double fullRepeatTicks =
        O.TimePerCall * SubBenchmarkCalls(O.SubBenchmark, NoOfRuns()) / NsPerTick;
    O.Score = SubBenchmarkScore(SubBenchmarkScale(O.SubBenchmark), std::llround(fullRepeatTicks),
                                Result.Frequency);
}

// An entry's time and score from its ratio: the baseline's time per call and score (from the
// baseline's own kept turns) times the ratio (from the entry's kept pairs with it). So the
// figures shown beside a ratio always divide to it: time exactly, score up to its rounding to
// a whole number. An entry's own median would not: in rounds dealt to a few entries at a time
// its turns meet only part of the machine's states that the baseline's median spans.
void ScoreFromRatio(TEntryOutcome& O, const TEntryOutcome& Baseline, double NsPerTick,
                    std::int64_t Frequency) {
    const double ratio = O.Ratio.Ratio;
    O.TimePerCall = Baseline.TimePerCall * ratio;
    if (Baseline.Score > 0) {
        O.Score = static_cast<std::uint32_t>(std::llround(ratio * Baseline.Score));
        return;
    }
    // A baseline too quick for a whole unit of score: the entry's own rounding then.
    const double fullRepeatTicks =
        O.TimePerCall * SubBenchmarkCalls(O.SubBenchmark, NoOfRuns()) / NsPerTick;
    O.Score = SubBenchmarkScore(SubBenchmarkScale(O.SubBenchmark), std::llround(fullRepeatTicks),
                                Frequency);
}

// O's ratio to the baseline from its pairs, its verdict, and for the baseline whether the
// machine was noisy.
void Judge(TEntryOutcome& O, const std::vector<TPairedRepeat>& Pairs,
           const TComparisonResult& Result, int Resamples, std::uint64_t Seed, double Confidence) {
    O.Noisy = false;
    if (O.Entry == Result.Baseline) {
        O.Ratio = TRatioInterval{};
        O.Verdict = TVerdict::Baseline;
        O.Noisy = O.WorkerSpread > Result.NoiseLimit;
    } else if (Pairs.empty()) {
        O.Ratio = TRatioInterval{};
        O.Verdict = TVerdict::Unclear;
    } else {
        O.Ratio = BootstrapRatio(
            Pairs, Result.Estimator, Resamples,
            Seed * 7919 + static_cast<std::uint64_t>(O.Entry * 3 + O.SubBenchmark), Confidence);
        O.Verdict = DecideVerdict(O.Ratio.Low, O.Ratio.High, Result.Tolerance);
    }
}

// Bench of every entry: the sum of its scores, and its ratio from the pairs of all three
// sub-benchmarks, weighed by the baseline's scores, unrounded.
void EvaluateBench(TComparisonResult& Result, const TPairsOfEntries& PairsOf, int Resamples,
                   std::uint64_t Seed, double Confidence) {
    const int count = static_cast<int>(Result.Entries.size());
    // The baseline's scores as shown, so that an entry's Bench (the sum of its scores, each the
    // baseline's times its ratio) over the baseline's is its Bench ratio up to the rounding of
    // the three scores; unrounded only when all three round to 0.
    std::vector<double> weights;
    double shown = 0;
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        weights.push_back(Result.Outcome(Result.Baseline, sub).Score);
        shown += weights.back();
    }
    if (!(shown > 0)) {
        weights.clear();
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
            weights.push_back(Result.Outcome(Result.Baseline, sub).TimePerCall *
                              SubBenchmarkCalls(sub, NoOfRuns()) * 1e-9 * SubBenchmarkScale(sub));
    }
    Result.Bench.assign(static_cast<std::size_t>(count), {});
    for (int e = 0; e < count; ++e) {
        TBenchOutcome& b = Result.Bench[static_cast<std::size_t>(e)];
        b.Entry = e;
        b.Score = 0;
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
            b.Score += Result.Outcome(e, sub).Score;
        const auto& pairs = PairsOf[static_cast<std::size_t>(e)];
        const bool complete =
            std::all_of(pairs.begin(), pairs.end(), [](const auto& p) { return !p.empty(); });
        b.Paired = complete;
        if (e == Result.Baseline) {
            b.Ratio = TRatioInterval{};
            b.Verdict = TVerdict::Baseline;
        } else if (!complete) {
            b.Ratio = TRatioInterval{};
            b.Verdict = TVerdict::Unclear;
        } else {
            b.Ratio =
                BootstrapWeightedRatio(pairs, weights, Result.Estimator, Resamples,
                                       Seed * 104729 + static_cast<std::uint64_t>(e), Confidence);
            b.Verdict = DecideVerdict(b.Ratio.Low, b.Ratio.High, Result.Tolerance);
        }
        if (static_cast<std::size_t>(e) < Result.Unsettled.size() &&
            Result.Unsettled[static_cast<std::size_t>(e)])
            b.Verdict = TVerdict::Unsettled;
    }
}

} // namespace

void EvaluateComparison(TComparisonResult& Result, int Resamples, std::uint64_t Seed,
                        double Confidence) {
    const int count = static_cast<int>(Result.Entries.size());
    Result.Outcomes.assign(static_cast<std::size_t>(count) * ComparisonSubBenchmarks, {});
    TPairsOfEntries pairsOf(static_cast<std::size_t>(count),
                            std::vector<std::vector<TPairedRepeat>>(ComparisonSubBenchmarks));
    const double nsPerTick = 1e9 / static_cast<double>(Result.Frequency);
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        const TSubBenchmarkRounds rounds(Result.Turns[sub - 1], Result.Baseline, nsPerTick,
                                         Result.CallsPerRepeat[sub - 1]);
        Result.DisturbedShare[sub - 1] = rounds.DisturbedShare();
        const std::vector<std::size_t> clean = rounds.CleanTurns(count);
        for (int e = 0; e < count; ++e) {
            TEntryOutcome& o =
                Result.Outcomes[static_cast<std::size_t>(e) * ComparisonSubBenchmarks +
                                static_cast<std::size_t>(sub - 1)];
            o.Entry = e;
            o.SubBenchmark = sub;
            std::vector<TPairedRepeat>& pairs =
                pairsOf[static_cast<std::size_t>(e)][static_cast<std::size_t>(sub - 1)];
            CollectTimes(o, pairs, rounds, e == Result.Baseline,
                         clean[static_cast<std::size_t>(e)] < std::size_t(MinimumRounds));
            Score(o, Result, nsPerTick);
            Judge(o, pairs, Result, Resamples, Seed, Confidence);
        }
        const TEntryOutcome& baseline = Result.Outcome(Result.Baseline, sub);
        for (int e = 0; e < count; ++e)
            if (e != Result.Baseline &&
                !pairsOf[static_cast<std::size_t>(e)][static_cast<std::size_t>(sub - 1)].empty())
                ScoreFromRatio(
                    Result.Outcomes[static_cast<std::size_t>(e) * ComparisonSubBenchmarks +
                                    static_cast<std::size_t>(sub - 1)],
                    baseline, nsPerTick, Result.Frequency);
    }
    EvaluateBench(Result, pairsOf, Resamples, Seed, Confidence);
}
