// Measuring to a precision: which entries go on taking rounds after a look, the stages on a
// virtual clock with scripted intervals, and whole runs whose entries settle or not by
// construction.
#include "bench/ComparisonStopping.h"
#include "bench/Comparison.h"
#include "bench/ComparisonOutput.h"
#include "tests/bench/BenchTestSupport.h"
#include "tests/bench/ComparisonTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

TLookedInterval Looked(double Ratio, double Low, double High, bool Paired = true) {
    return TLookedInterval{TRatioInterval{Ratio, Low, High}, Paired};
}

TEST(StoppingRule, PrecisionIsTheHalfWidthRelativeToTheRatio) {
    struct TCase {
        TRatioInterval Interval;
        double Precision;
        bool Met;
    };
    const TCase cases[] = {
        {{1.0, 0.99, 1.01}, 1, true},    // half-width 0.01 of 1: exactly 1 %
        {{1.0, 0.985, 1.015}, 1, false}, // 1.5 %
        {{2.0, 1.98, 2.02}, 1, true},    // 0.02 of 2: 1 %
        {{2.0, 1.97, 2.03}, 1, false},   // 0.03 of 2: 1.5 %
        {{0.5, 0.49, 0.51}, 1, false},   // 0.01 of 0.5: 2 %
        {{0.5, 0.49, 0.51}, 2, true},    //   and so within 2 %
        {{1.0, 0.90, 1.00}, 5, true},    // lopsided: (1.00 - 0.90) / 2 = 5 %
        {{0.0, 0.0, 0.0}, 100, false},   // no ratio at all
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PreciseEnough(c.Interval, c.Precision), c.Met)
            << c.Interval.Low << " .. " << c.Interval.High << " at " << c.Precision;
}

TEST(StoppingRule, AnEntryStopsWhenPreciseOrItsRankIsFixed) {
    // Entry 0 is the baseline. 1 lies below everyone (rank fixed, though 9 % wide); 2 spans the
    // baseline and 3 at +-5 %; 3 overlaps 2 but is within 1 %; 4 is narrow but has no pairs in
    // some sub-benchmark.
    const std::vector<TLookedInterval> bench = {Looked(1, 1, 1), Looked(0.55, 0.50, 0.60),
                                                Looked(1.0, 0.95, 1.05), Looked(1.03, 1.025, 1.035),
                                                Looked(1.5, 1.5, 1.5, false)};
    const std::vector<bool> all(5, true);
    EXPECT_EQ(StillTakingRounds(bench, 0, all, 1),
              (std::vector<bool>{true, false, true, false, true}));
    // At 5 % entry 2 is precise enough too; 4 still has no interval worth the name.
    EXPECT_EQ(StillTakingRounds(bench, 0, all, 5),
              (std::vector<bool>{true, false, false, false, true}));
    // An entry that stopped stays stopped; with no other entry left the baseline stops.
    EXPECT_EQ(StillTakingRounds(bench, 0, {true, true, false, true, false}, 5),
              (std::vector<bool>(5, false)));
}

// Scripted looks: per look, the Bench intervals of base (0), "a" (1) and "b" (2).
struct TScript {
    std::vector<std::vector<TLookedInterval>> Looks;
    double SecondsPerStage = 1;
    std::vector<std::vector<bool>> Stages; // the active entries of each stage, as taken
    int Taken = 0;

    TStagedRun Run(const TStoppingRule& Rule) {
        return RunUntilSettled(
            3, 0, Rule, [this](const std::vector<bool>& Active) { Stages.push_back(Active); },
            [this] {
                const std::size_t n = Looks.size();
                return Looks[std::min(static_cast<std::size_t>(Taken++), n - 1)];
            },
            [this] { return SecondsPerStage * static_cast<double>(Stages.size()); });
    }
};

const TLookedInterval Wide = Looked(1.0, 0.9, 1.1);
const TLookedInterval Base = Looked(1, 1, 1);

TEST(StoppingRule, EntriesLeaveTheStagesOneByOneAndTheBaselineLast) {
    // "a" is within 0.5 % from the first look, but no entry stops before look LeastLooks (3);
    // "b" lies above everyone from look 4.
    static_assert(LeastLooks == 3);
    const TLookedInterval precise = Looked(1.0, 0.995, 1.005);
    TScript script;
    script.Looks = {{Base, precise, Wide},
                    {Base, precise, Wide},
                    {Base, precise, Wide},
                    {Base, precise, Looked(1.3, 1.2, 1.4)}};
    TStoppingRule rule;
    rule.PrecisionPercent = 1;
    rule.MaxSeconds = 100;
    const TStagedRun run = script.Run(rule);
    EXPECT_EQ(run.Looks, 4);
    EXPECT_EQ(run.Unsettled, (std::vector<bool>{false, false, false}));
    const std::vector<std::vector<bool>> stages = {
        {true, true, true}, {true, true, true}, {true, true, true}, {true, false, true}};
    EXPECT_EQ(script.Stages, stages);
}

TEST(StoppingRule, TheCapLeavesTheEntriesStillTakingRoundsUnsettled) {
    // Stages of 10 virtual seconds under a cap of 25 s: after look 2 (20 s) the run goes on,
    // after look 3 (30 s) it stops. "a" settled at look 2, "b" never does.
    TScript script;
    script.SecondsPerStage = 10;
    script.Looks = {{Base, Wide, Wide}, {Base, Looked(1.0, 0.995, 1.005), Wide}};
    TStoppingRule rule;
    rule.PrecisionPercent = 1;
    rule.MaxSeconds = 25;
    const TStagedRun run = script.Run(rule);
    EXPECT_EQ(run.Looks, 3);
    EXPECT_EQ(script.Stages.size(), 3u);
    EXPECT_EQ(run.Unsettled, (std::vector<bool>{false, false, true}));

    // Without a time limit, the cap on looks ends it: MaxLooks looks at most.
    TScript endless;
    endless.SecondsPerStage = 0;
    endless.Looks = {{Base, Wide, Wide}};
    rule.MaxSeconds = 1e9;
    const TStagedRun longest = endless.Run(rule);
    EXPECT_EQ(longest.Looks, MaxLooks);
    EXPECT_EQ(longest.Unsettled, (std::vector<bool>{false, true, true}));

    // A cap reached before look LeastLooks: the entries are judged at it all the same, so "a",
    // within the precision at look 1, is settled and only "b" is unsettled.
    TScript early;
    early.SecondsPerStage = 10;
    early.Looks = {{Base, Looked(1.0, 0.995, 1.005), Wide}};
    rule.MaxSeconds = 5;
    const TStagedRun capped = early.Run(rule);
    EXPECT_EQ(capped.Looks, 1);
    EXPECT_EQ(capped.Unsettled, (std::vector<bool>{false, false, true}));
    // Each look at 1 - 0.05 / 20: the 20 looks together keep the 5 %.
    EXPECT_DOUBLE_EQ(LookConfidence, 0.9975);
}

// Eight times the reference's work: several times its time in every sub-benchmark, so far from
// 1 that even a loaded machine's disturbed turns leave its interval clear of the others'.
STRCOPY_ROUTINE EightfoldStrCopy(char* Dest, const char* Source) {
    for (int i = 0; i < 7; ++i) {
        StrCopy(Dest, Source);
        asm volatile("" : : : "memory");
    }
    return StrCopy(Dest, Source);
}

// Per entry, the turns it took in sub-benchmark Sub.
std::map<int, std::size_t> TurnsOf(const TComparisonResult& Result, int Sub) {
    std::map<int, std::size_t> turns;
    for (const TComparisonTurn& t : Result.Turns[Sub - 1])
        ++turns[t.Entry];
    return turns;
}

TComparisonRequest PrecisionRequest() {
    TComparisonRequest request;
    // base, eightfold (far slower than all), and two twins of the baseline: the twins' intervals
    // both hold about 1, so they overlap each other and the baseline and their ranks stay open.
    request.Entries = {Entry("base", &StrCopy), Entry("eightfold", &EightfoldStrCopy),
                       Entry("twinA", &StrCopy), Entry("twinB", &StrCopy)};
    request.Baseline = 0;
    request.Workers = 1; // stages of one worker, in this process
    request.PlaceCode = false;
    request.PrecisionPercent = 0.001; // beyond what a handful of rounds can show
    request.MaxSeconds = 1e6;
    return request;
}

class PrecisionRun : public TBenchTest {};

TEST_F(PrecisionRun, ASettledEntryTakesNoMoreRoundsWhileTheOthersGoOnToTheCap) {
    TComparisonRequest request = PrecisionRequest();
    request.MaxLooks = 5;
    const TComparisonResult result = RunComparison(request);
    // Stages 1 to 3 (LeastLooks): every entry, 10 rounds each (StageRounds deals of one round:
    // every entry is in every round). At look 3 "eightfold" has its rank fixed and stops; stages
    // 4 and 5 give base and the twins 10 rounds each; after look 5 the cap on looks ends the run
    // with the twins unsettled.
    EXPECT_EQ(result.Looks, 5);
    EXPECT_EQ(result.Workers, 5);
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        EXPECT_EQ(TurnsOf(result, sub),
                  (std::map<int, std::size_t>{{0, 50}, {1, 30}, {2, 50}, {3, 50}}))
            << "Sub" << sub;
    EXPECT_EQ(result.Unsettled, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(result.Bench[1].Verdict, TVerdict::Slower);
    EXPECT_EQ(result.Bench[2].Verdict, TVerdict::Unsettled);
    EXPECT_EQ(result.Bench[3].Verdict, TVerdict::Unsettled);
    EXPECT_STREQ(VerdictName(result.Bench[2].Verdict), "unsettled");
    // Each stage's worker is a worker of its own in the result.
    std::map<int, std::size_t> byWorker;
    for (const TComparisonTurn& t : result.Turns[0])
        ++byWorker[t.Worker];
    EXPECT_EQ(byWorker, (std::map<int, std::size_t>{{0, 40}, {1, 40}, {2, 40}, {3, 30}, {4, 30}}));
    // The reported intervals are the ordinary 95 % ones: the same turns evaluated at 95 %.
    TComparisonResult again = result;
    EvaluateComparison(again, request.Resamples, request.Seed, 0.95);
    EXPECT_EQ(again.Bench[2].Ratio.Low, result.Bench[2].Ratio.Low);
    EXPECT_EQ(again.Bench[2].Ratio.High, result.Bench[2].Ratio.High);

    const std::string text = ComparisonText(result);
    EXPECT_NE(text.find("Warning: unsettled when the measuring reached its cap"), std::string::npos)
        << text;
    EXPECT_NE(text.find("twinA, twinB (load average "), std::string::npos) << text;
    EXPECT_NE(text.find("+-0.001 %"), std::string::npos) << text;
}

TEST_F(PrecisionRun, EveryEntrySettledAtTheLeastLooksEndsTheRun) {
    TComparisonRequest request = PrecisionRequest();
    request.PrecisionPercent = 1e9; // any interval with a ratio is within it
    const TComparisonResult result = RunComparison(request);
    // Settled from the first look, stopped at the third: three stages of 10 rounds.
    EXPECT_EQ(result.Looks, 3);
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        EXPECT_EQ(TurnsOf(result, sub),
                  (std::map<int, std::size_t>{{0, 30}, {1, 30}, {2, 30}, {3, 30}}))
            << "Sub" << sub;
    EXPECT_FALSE(result.AnyUnsettled());
    EXPECT_EQ(ComparisonText(result).find("unsettled"), std::string::npos);
}

TEST_F(PrecisionRun, DealtRoundsTakeAWholeDealAStage) {
    // Rounds of the baseline and one other of 3: a deal is 3 rounds, shorter than a stage's 10,
    // so the stage is 10 rounds: the baseline in all 10, the others in 10 between them, each in
    // at least one round of each of the 3 whole deals. Three stages (LeastLooks) of that.
    TComparisonRequest request = PrecisionRequest();
    request.GroupSize = 1;
    request.PrecisionPercent = 1e9;
    const TComparisonResult result = RunComparison(request);
    EXPECT_EQ(result.Looks, 3);
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        std::map<int, std::size_t> turns = TurnsOf(result, sub);
        EXPECT_EQ(turns[0], 30u) << "Sub" << sub;
        EXPECT_EQ(turns[1] + turns[2] + turns[3], 30u) << "Sub" << sub;
        for (int e = 1; e <= 3; ++e)
            EXPECT_GE(turns[e], 9u) << "Sub" << sub << " entry " << e;
    }
}

TEST_F(PrecisionRun, EachStageTakesOneBatchOfWorkersMoreThanTheLast) {
    // Batches of 2 forked workers: stage s is 2 s workers (2, 4, 6, 8: 20 in all); each takes
    // 10 rounds. After look 3 "eightfold" stops, so stage 4 gives it no turn.
    TComparisonRequest request = PrecisionRequest();
    request.Workers = 64;
    request.Jobs = 2;
    request.MaxLooks = 4;
    const TComparisonResult result = RunComparison(request);
    EXPECT_EQ(result.Looks, 4);
    EXPECT_EQ(result.Workers, 20);
    std::map<int, std::size_t> byWorker;
    for (const TComparisonTurn& t : result.Turns[0])
        ++byWorker[t.Worker];
    for (int w = 0; w < 20; ++w)
        EXPECT_EQ(byWorker[w], w < 12 ? 40u : 30u) << "worker " << w;
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        EXPECT_EQ(TurnsOf(result, sub),
                  (std::map<int, std::size_t>{{0, 200}, {1, 120}, {2, 200}, {3, 200}}))
            << "Sub" << sub;
    EXPECT_EQ(result.Unsettled, (std::vector<bool>{false, false, true, true}));
}

TEST_F(PrecisionRun, RefusesPrecisionRequestsItCannotRun) {
    const std::vector<std::pair<const char*, void (*)(TComparisonRequest&)>> cases = {
        {"negative precision", [](TComparisonRequest& r) { r.PrecisionPercent = -1; }},
        {"no cap", [](TComparisonRequest& r) { r.MaxSeconds = 0; }},
        {"no look", [](TComparisonRequest& r) { r.MaxLooks = 0; }},
        {"more looks than judged for", [](TComparisonRequest& r) { r.MaxLooks = MaxLooks + 1; }},
    };
    for (const auto& [name, spoil] : cases) {
        TComparisonRequest request = PrecisionRequest();
        spoil(request);
        EXPECT_THROW(RunComparison(request), std::invalid_argument) << name;
    }
}

} // namespace
