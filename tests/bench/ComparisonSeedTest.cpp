// A comparison's seed: the same seed deals and orders the rounds alike, places the code and the
// stacks alike and resamples alike; another seed does not. The machine's timing is no part of
// it, so only what the seed decides is compared.
#include "bench/Comparison.h"
#include "bench/ComparisonTurns.h"
#include "candidates/Catalogue.h"
#include "tests/bench/BenchTestSupport.h"
#include "tests/bench/ComparisonTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

int CatalogueIndexOf(const std::string& Name) {
    for (int i = 0; i < CatalogueCount; ++i)
        if (Name == CatalogueEntry(i).Name)
            return i;
    throw std::invalid_argument("no entry " + Name);
}

// The entries of each of the first MinimumRounds rounds (every worker takes at least these,
// whatever the budget), in the order taken, by worker, sub-benchmark and round.
using TDeal = std::map<std::tuple<int, int, int>, std::vector<int>>;

TDeal DealOf(const TComparisonResult& Result) {
    TDeal deal;
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        for (const TComparisonTurn& t : Result.Turns[sub - 1])
            if (t.Round < MinimumRounds)
                deal[{t.Worker, sub, t.Round}].push_back(t.Entry);
    return deal;
}

TEST_F(TBenchTest, TheSeedRepeatsTheDealThePlacementsAndTheStacks) {
    TComparisonRequest request;
    for (const char* name : {"StrCopy_RTL_IA32", "StrCopy_TQZ_IA32_8_a", "StrCopy_TQZ_IA32_8_b",
                             "StrCopy_RVM_IA32_2_a", "StrCopy_RVM_IA32_3_a"})
        request.Entries.push_back(ComparisonEntryOf(CatalogueIndexOf(name)));
    ASSERT_GT(request.Entries[1].CodeLength, 0u) << "the program does not export the symbols";
    request.GroupSize = 2; // the baseline and two of the other four: a deal, not every entry
    request.BudgetSeconds = 0.002;
    request.Workers = 3;
    request.Resamples = 20;
    const auto run = [&](std::uint64_t Seed) {
        request.Seed = Seed;
        return RunComparison(request);
    };
    const TComparisonResult first = run(7), again = run(7), other = run(8);
    EXPECT_EQ(first.Seed, 7u);
    EXPECT_EQ(other.Seed, 8u);
    const TDeal deal = DealOf(first);
    ASSERT_EQ(deal.size(), std::size_t(3 * ComparisonSubBenchmarks * MinimumRounds));
    EXPECT_EQ(DealOf(again), deal);
    EXPECT_EQ(again.Placements, first.Placements);
    EXPECT_EQ(again.StackOffsets, first.StackOffsets);
    // 45 rounds of 3 entries drawn afresh: another seed deals otherwise.
    EXPECT_NE(DealOf(other), deal);
}

// Fixed turns whose per-round ratios scatter: the bootstrap's interval then depends on the
// resamples drawn, and so on the seed alone.
TEST_F(TBenchTest, TheSeedRepeatsTheResamples) {
    std::vector<std::vector<std::int64_t>> rounds;
    for (int r = 0; r < 20; ++r)
        rounds.push_back({1000, 1000 + (r * 37) % 200});
    TComparisonResult result = FixedTurns(rounds);
    const auto interval = [&](std::uint64_t Seed) {
        EvaluateComparison(result, 200, Seed);
        return std::make_tuple(result.Outcome(1, 1).Ratio.Low, result.Outcome(1, 1).Ratio.High,
                               result.Bench[1].Ratio.Low, result.Bench[1].Ratio.High);
    };
    const auto first = interval(7);
    EXPECT_EQ(interval(7), first);
    EXPECT_NE(interval(8), first);
}

} // namespace
