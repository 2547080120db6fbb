// What a ranking rests on: rank ranges from overlapping intervals, the Bench ratio and its
// interval, rounds of the baseline and a small group, and workers side by side on CPUs of their
// own.
#include "bench/Ranking.h"
#include "bench/Comparison.h"
#include "tests/bench/BenchTestSupport.h"
#include "tests/bench/ComparisonTestSupport.h"
#include "workers/ForkedWorkers.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

struct TRankCase {
    const char* Name;
    std::vector<TRatioInterval> Intervals; // {ratio, low, high}
    std::vector<TRankRange> Expected;      // {rank, low, high}
};

// Worked out by hand from the rule: low = 1 + the intervals wholly below, high = n - the
// intervals wholly above.
const TRankCase RankCases[] = {
    {"one entry", {{1, 1, 1}}, {{1, 1, 1}}},
    {"disjoint", {{0.5, 0.4, 0.6}, {1, 1, 1}, {1.5, 1.4, 1.6}}, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}},
    {"given out of order",
     {{1.5, 1.4, 1.6}, {0.5, 0.4, 0.6}, {1, 1, 1}},
     {{3, 3, 3}, {1, 1, 1}, {2, 2, 2}}},
    {"all overlap",
     {{0.9, 0.8, 1.1}, {1, 0.95, 1.05}, {1.05, 1.0, 1.2}},
     {{1, 1, 3}, {2, 1, 3}, {3, 1, 3}}},
    // a overlaps b, b overlaps c, a and c apart: a 1-2, b 1-3, c 2-3.
    {"chain",
     {{0.9, 0.85, 0.95}, {1.0, 0.92, 1.08}, {1.1, 1.05, 1.15}},
     {{1, 1, 2}, {2, 1, 3}, {3, 2, 3}}},
    // Touching ends overlap: only an interval wholly below counts.
    {"touching", {{1, 0.9, 1.0}, {1.1, 1.0, 1.2}}, {{1, 1, 2}, {2, 1, 2}}},
    // Two fast entries that overlap each other, two slow ones apart from everything.
    {"two pairs",
     {{0.50, 0.45, 0.56}, {0.52, 0.50, 0.60}, {0.8, 0.79, 0.81}, {1.3, 1.2, 1.4}},
     {{1, 1, 2}, {2, 1, 2}, {3, 3, 3}, {4, 4, 4}}},
    // A wide interval spanning both others.
    {"wide",
     {{0.7, 0.69, 0.71}, {1.0, 0.5, 1.5}, {1.2, 1.19, 1.21}},
     {{1, 1, 2}, {2, 1, 3}, {3, 2, 3}}},
};

class RankRangeTable : public ::testing::TestWithParam<TRankCase> {};

TEST_P(RankRangeTable, FollowsTheIntervals) {
    const std::vector<TRankRange> ranges = RankRanges(GetParam().Intervals);
    ASSERT_EQ(ranges.size(), GetParam().Expected.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].Rank, GetParam().Expected[i].Rank) << "entry " << i;
        EXPECT_EQ(ranges[i].Low, GetParam().Expected[i].Low) << "entry " << i;
        EXPECT_EQ(ranges[i].High, GetParam().Expected[i].High) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RankRangeTable, ::testing::ValuesIn(RankCases),
                         [](const auto& Info) {
                             std::string name = Info.param.Name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

std::vector<TPairedRepeat> ConstantPairs(double Ratio, int Workers, int Rounds) {
    std::vector<TPairedRepeat> pairs;
    for (int w = 0; w < Workers; ++w)
        for (int r = 0; r < Rounds; ++r)
            pairs.push_back({w, 100 * Ratio * (1 + 0.1 * r), 100 * (1 + 0.1 * r)});
    return pairs;
}

TEST(WeightedRatio, WeighsTheRatiosOfItsParts) {
    // (1 x 1.2 + 2 x 0.8 + 1 x 1.0) / 4 = 0.95; with exact ratios every resample agrees.
    const TRatioInterval r = BootstrapWeightedRatio(
        {ConstantPairs(1.2, 3, 6), ConstantPairs(0.8, 3, 6), ConstantPairs(1.0, 3, 6)}, {1, 2, 1},
        TRatioEstimator::PairedMedian, 200, 5);
    EXPECT_NEAR(r.Ratio, 0.95, 1e-12);
    EXPECT_NEAR(r.Low, 0.95, 1e-12);
    EXPECT_NEAR(r.High, 0.95, 1e-12);
}

TEST(WeightedRatio, WidensWithTheNoiseOfAHeavyPart) {
    // Part 0 is noisy and part 1 exact: the interval is wide when part 0 weighs much.
    std::vector<TPairedRepeat> noisy;
    for (int w = 0; w < 4; ++w)
        for (int r = 0; r < 10; ++r)
            noisy.push_back({w, 100 * (1 + 0.05 * ((r * 7 + w) % 5 - 2)), 100});
    const auto width = [&](double Heavy) {
        const TRatioInterval r = BootstrapWeightedRatio(
            {noisy, ConstantPairs(1, 4, 10)}, {Heavy, 1}, TRatioEstimator::PairedMedian, 500, 3);
        EXPECT_LE(r.Low, r.Ratio);
        EXPECT_GE(r.High, r.Ratio);
        return r.High - r.Low;
    };
    EXPECT_GT(width(10), 5 * width(0.1));
}

TEST(WeightedRatio, RefusesWhatHasNoMeaning) {
    const auto pairs = ConstantPairs(1, 1, 3);
    EXPECT_THROW(BootstrapWeightedRatio({pairs}, {1, 1}, TRatioEstimator::PairedMedian, 10, 1),
                 std::invalid_argument);
    EXPECT_THROW(BootstrapWeightedRatio({pairs, {}}, {1, 1}, TRatioEstimator::PairedMedian, 10, 1),
                 std::invalid_argument);
    EXPECT_THROW(BootstrapWeightedRatio({pairs}, {0}, TRatioEstimator::PairedMedian, 10, 1),
                 std::invalid_argument);
}

// From fixed turns: the other entry takes 1.1 times the baseline's time in every round and
// sub-benchmark, so its Bench ratio is 1.1 whatever the weights, and its Bench score the sum of
// its three scores.
TEST_F(TBenchTest, BenchIsTheSumOfTheScoresWithItsOwnRatio) {
    TComparisonResult r = FixedTurns(std::vector<std::vector<std::int64_t>>(10, {100000, 110000}));
    EvaluateComparison(r, 200, 1);
    ASSERT_EQ(r.Bench.size(), 2u);
    for (int e = 0; e < 2; ++e)
        EXPECT_EQ(r.Bench[std::size_t(e)].Score,
                  r.Outcome(e, 1).Score + r.Outcome(e, 2).Score + r.Outcome(e, 3).Score);
    EXPECT_EQ(r.Bench[0].Verdict, TVerdict::Baseline);
    EXPECT_NEAR(r.Bench[1].Ratio.Ratio, 1.1, 1e-12);
    EXPECT_NEAR(r.Bench[1].Ratio.Low, 1.1, 1e-12);
    EXPECT_EQ(r.Bench[1].Verdict, TVerdict::Slower);
}

// Bench weighs each sub-benchmark's ratio by the baseline's score there, and a score is the
// sub-benchmark's scale (2500, 530, 6000) times its seconds. The baseline takes the same time in
// all three, the other entry half of it in Sub1 only: Bench = (2500 x 0.5 + 530 + 6000) / 9030.
// Weighed by the seconds alone it would be (0.5 + 1 + 1) / 3.
TEST_F(TBenchTest, BenchWeighsTheRatiosByTheBaselinesScores) {
    TComparisonResult r = FixedTurns(std::vector<std::vector<std::int64_t>>(8, {100000, 100000}));
    for (TComparisonTurn& t : r.Turns[0])
        if (t.Entry == 1)
            t.Ticks = 50000;
    EvaluateComparison(r, 200, 1);
    ASSERT_EQ(r.Bench.size(), 2u);
    const double expected = (2500 * 0.5 + 530 + 6000) / 9030.0;
    EXPECT_NEAR(r.Bench[1].Ratio.Ratio, expected, 1e-9);
    EXPECT_NEAR(r.Bench[1].Ratio.Low, expected, 1e-9);
    EXPECT_NEAR(r.Bench[1].Ratio.High, expected, 1e-9);
    EXPECT_EQ(r.Bench[1].Verdict, TVerdict::Faster);
}

// Turns of Count entries, entry 0 the baseline, over Rounds rounds of one worker; Ticks(round,
// entry) gives each turn's ticks, the same in every sub-benchmark.
template <typename TTicks> TComparisonResult RoundsOf(int Count, int Rounds, TTicks Ticks) {
    TComparisonResult r = FixedTurns({});
    r.Entries.clear();
    for (int e = 0; e < Count; ++e)
        r.Entries.push_back(Entry(e == 0 ? "base" : "other", &StrCopy));
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        for (int round = 0; round < Rounds; ++round)
            for (int e = 0; e < Count; ++e)
                r.Turns[sub - 1].push_back({0, round, e, e, Ticks(round, e)});
    return r;
}

// A disturbed turn of the baseline leaves out its whole round: no entry pairs with it, however
// clean the entry's own turn was. In round 3 the baseline's turn was switched out (and ran fast,
// as a turn measured across a switch may seem to), every other entry took three times as long.
TEST_F(TBenchTest, ADisturbedBaselineTurnTakesItsRoundFromEveryEntry) {
    TComparisonResult r = RoundsOf(4, 9, [](int Round, int Entry) -> std::int64_t {
        if (Round == 3)
            return Entry == 0 ? 500 : 3000;
        return 1000 + 100 * Entry;
    });
    for (TComparisonTurn& t : r.Turns[0])
        t.Disturbed = t.Round == 3 && t.Entry == 0;
    EvaluateComparison(r, 100, 1);
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(r.Outcome(e, 1).Times.size(), 8u) << "entry " << e;
        EXPECT_EQ(r.Outcome(e, 1).Disturbed, 1u) << "entry " << e;
        EXPECT_EQ(r.Outcome(e, 1).Summary.StdDev, 0) << "entry " << e;
    }
    for (int e = 1; e < 4; ++e) {
        const double ratio = (1000 + 100 * e) / 1000.0;
        EXPECT_DOUBLE_EQ(r.Outcome(e, 1).Ratio.Ratio, ratio) << "entry " << e;
        EXPECT_DOUBLE_EQ(r.Outcome(e, 1).Ratio.High, ratio) << "entry " << e;
        EXPECT_EQ(r.Outcome(e, 2).Times.size(), 9u) << "Sub2 keeps its rounds";
    }
}

struct TCycleCase {
    int Count, GroupSize, Rounds;
};

// The rounds of one cycle of the deal: the other entries over the group, rounded up, since a
// last round that is not full still deals what the deck has left.
TEST(RoundPlan, ACycleHoldsEveryOtherEntryRoundedUpToWholeRounds) {
    const TCycleCase cases[] = {
        {10, 3, 3}, {8, 3, 3}, {20, 3, 7}, {5, 3, 2}, {4, 2, 2}, {76, 3, 25}, {3, 2, 1}, {6, 0, 1},
    };
    for (const TCycleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Count) + " entries in groups of " +
                     std::to_string(c.GroupSize));
        TRoundPlan plan(c.Count, 0, c.GroupSize, 5);
        EXPECT_EQ(plan.RoundsPerCycle(), c.Rounds);
        std::set<int> dealt;
        for (int r = 0; r < plan.RoundsPerCycle(); ++r)
            for (int e : plan.NextRound())
                dealt.insert(e);
        EXPECT_EQ(static_cast<int>(dealt.size()), c.Count);
    }
}

TEST(RoundPlan, ABaselineAndASmallGroupDealtEvenly) {
    const int count = 10, baseline = 4, group = 3;
    TRoundPlan plan(count, baseline, group, 11);
    EXPECT_EQ(plan.RoundsPerCycle(), 3); // 9 others, 3 a round
    std::map<int, int> turns;
    for (int r = 0; r < 900; ++r) {
        const std::vector<int> round = plan.NextRound();
        ASSERT_EQ(round.size(), std::size_t(group + 1));
        EXPECT_EQ(std::count(round.begin(), round.end(), baseline), 1);
        EXPECT_EQ(std::set<int>(round.begin(), round.end()).size(), round.size());
        for (int e : round)
            ++turns[e];
    }
    EXPECT_EQ(turns[baseline], 900);
    // 2700 turns among 9 entries, one deck after another.
    for (int e = 0; e < count; ++e) {
        if (e != baseline) {
            EXPECT_EQ(turns[e], 300) << "entry " << e;
        }
    }
}

TEST(RoundPlan, EveryEntryEveryRoundWhenTheGroupCoversThem) {
    for (int group : {0, 2, 5}) {
        TRoundPlan plan(3, 0, group, 1);
        std::vector<int> round = plan.NextRound();
        std::sort(round.begin(), round.end());
        EXPECT_EQ(round, (std::vector<int>{0, 1, 2})) << "group " << group;
    }
}

// A grouped comparison keeps one turn per entry and round, no more: what a ranking stores grows
// with its rounds, whatever it writes.
TEST_F(TBenchTest, GroupedRunStoresOneTurnPerEntryAndRound) {
    TComparisonRequest request;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        request.Entries.push_back(Entry(name, &StrCopy));
    request.Baseline = 2;
    request.GroupSize = 2;
    request.BudgetSeconds = 0.01;
    request.Workers = 2;
    request.Resamples = 20;
    const TComparisonResult result = RunComparison(request);
    EXPECT_LE(sizeof(TComparisonTurn), 32u);
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        std::map<std::pair<int, int>, std::vector<int>> rounds;
        for (const TComparisonTurn& t : result.Turns[sub - 1])
            rounds[{t.Worker, t.Round}].push_back(t.Entry);
        ASSERT_FALSE(rounds.empty());
        EXPECT_EQ(result.Turns[sub - 1].size(), 3 * rounds.size());
        std::set<int> seen;
        for (const auto& [key, entries] : rounds) {
            EXPECT_EQ(std::count(entries.begin(), entries.end(), 2), 1);
            EXPECT_EQ(std::set<int>(entries.begin(), entries.end()).size(), 3u);
            seen.insert(entries.begin(), entries.end());
        }
        EXPECT_EQ(seen.size(), 6u); // every entry met the baseline
        for (int e = 0; e < 6; ++e)
            EXPECT_GT(result.Outcome(e, sub).Times.size(), 0u);
    }
}

// However short the budget, a worker takes at least one whole cycle of the deal: 19 entries
// beside the baseline in groups of 3 need 7 rounds (5 rounds, the floor, would deal only 15 of
// them), so every entry has turns in every sub-benchmark.
TEST_F(TBenchTest, AShortBudgetStillDealsEveryEntryInEverySubBenchmark) {
    TComparisonRequest request;
    for (int e = 0; e < 20; ++e)
        request.Entries.push_back(Entry("entry", &StrCopy));
    request.GroupSize = 3;
    request.BudgetSeconds = 1e-6;
    request.RepeatMilliseconds = 0.05;
    request.Workers = 1;
    request.Resamples = 20;
    const TComparisonResult result = RunComparison(request);
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        std::map<int, int> turns;
        for (const TComparisonTurn& t : result.Turns[sub - 1])
            ++turns[t.Entry];
        for (int e = 0; e < 20; ++e)
            EXPECT_GE(turns[e], 1) << "entry " << e << " in Sub" << sub;
        EXPECT_EQ(turns[0], 7) << "Sub" << sub << ": one round a turn of the baseline";
    }
}

// Workers that ran at the same time ran on different CPUs, each on the one it was pinned to.
TEST_F(TBenchTest, ConcurrentWorkersEachOnACpuOfTheirOwn) {
    const int cpus = static_cast<int>(AffinityCpus().size());
    if (cpus < 2)
        GTEST_SKIP() << "one CPU: nothing runs side by side";
    TComparisonRequest request;
    request.Entries = {Entry("a", &StrCopy), Entry("b", &StrCopy)};
    request.BudgetSeconds = 0.05;
    request.Workers = 6;
    request.Jobs = std::min(cpus, 3);
    request.Resamples = 20;
    const TComparisonResult result = RunComparison(request);
    ASSERT_EQ(result.Spans.size(), 6u);
    EXPECT_EQ(result.Jobs, request.Jobs);
    int overlapping = 0;
    for (std::size_t i = 0; i < result.Spans.size(); ++i) {
        const TWorkerSpan& a = result.Spans[i];
        EXPECT_GE(a.Cpu, 0) << "worker " << i;
        EXPECT_EQ(a.SeenCpu, a.Cpu) << "worker " << i;
        EXPECT_LT(a.Start, a.End);
        // The workers running when this one started: never more than the jobs.
        int atStart = 0;
        for (const TWorkerSpan& b : result.Spans)
            atStart += b.Start <= a.Start && a.Start < b.End;
        EXPECT_LE(atStart, request.Jobs) << "worker " << i;
        for (std::size_t j = i + 1; j < result.Spans.size(); ++j) {
            const TWorkerSpan& b = result.Spans[j];
            if (b.End <= a.Start || a.End <= b.Start)
                continue;
            ++overlapping;
            EXPECT_NE(a.Cpu, b.Cpu) << "workers " << i << " and " << j << " ran at once";
        }
    }
    EXPECT_GT(overlapping, 0) << "no two workers ran side by side";
}

TEST(MeasuringJobs, RequestThenEnvironmentThenDefaultWithinTheCpus) {
    const int cpus = static_cast<int>(AffinityCpus().size());
    ::unsetenv("MERIDIAN_JOBS");
    EXPECT_EQ(MeasuringJobs(1, 5), 1);
    EXPECT_EQ(MeasuringJobs(0, 1), 1);
    EXPECT_EQ(MeasuringJobs(100000, 1), cpus);
    ::setenv("MERIDIAN_JOBS", "1", 1);
    EXPECT_EQ(MeasuringJobs(0, cpus), 1);
    EXPECT_EQ(MeasuringJobs(cpus, 1), cpus);
    ::setenv("MERIDIAN_JOBS", "none", 1);
    EXPECT_EQ(MeasuringJobs(0, 1), 1);
    ::unsetenv("MERIDIAN_JOBS");
}

} // namespace

TEST(RankingText, AFailedEntryNamesItsTestOnce) {
    // The suite's messages begin with their test's name; the contract's do not.
    struct TCase {
        int Test;
        const char* Check;
        const char* Message;
        const char* Line;
    };
    const TCase cases[] = {
        {16, "", "Validate16: Access violation: read of address 0x5757D000",
         "-  Mine  0  Failed: Validate16: Access violation: read of address 0x5757D000"},
        {1, "", "Validate1 failed: empty source: Dest not returned",
         "-  Mine  0  Failed: Validate1 failed: empty source: Dest not returned"},
        {16, "", "EBX not preserved", "-  Mine  0  Failed test 16: EBX not preserved"},
        {1, "", "Validate10: a message of another test",
         "-  Mine  0  Failed test 1: Validate10: a message of another test"},
        {0, "copies", "length 0, source offset 0, dest offset 0: byte 1 of Dest is 51",
         "-  Mine  0  Failed copies: length 0, source offset 0, dest offset 0: byte 1 of Dest is "
         "51"},
    };
    for (const TCase& c : cases) {
        TRanking ranking;
        TRankedEntry e;
        e.Name = "Mine";
        e.Failed = true;
        e.FailingTest = c.Test;
        e.FailingCheck = c.Check;
        e.Message = c.Message;
        ranking.Entries.push_back(e);
        const std::string text = RankingText(ranking);
        EXPECT_NE(text.find(std::string(c.Line) + "\n"), std::string::npos) << text;
    }
}
