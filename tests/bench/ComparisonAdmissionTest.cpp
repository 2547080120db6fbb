// Entries joining and leaving a run to a precision while it runs: the caller's admissions,
// scripted, decide which entries each stage deals, and no look is taken while one waits.
#include "bench/Comparison.h"
#include "tests/bench/BenchTestSupport.h"
#include "tests/bench/ComparisonTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using A = TAdmission;

// Per entry, the turns it took in sub-benchmark Sub.
std::map<int, std::size_t> TurnsOf(const TComparisonResult& Result, int Sub) {
    std::map<int, std::size_t> turns;
    for (const TComparisonTurn& t : Result.Turns[Sub - 1])
        ++turns[t.Entry];
    return turns;
}

// Four copies of the reference routine, one worker a stage in this process, every entry in
// every round (a stage: 10 rounds of each entry dealt), and a precision no stage can reach.
TComparisonRequest Request() {
    TComparisonRequest request;
    request.Entries = {Entry("base", &StrCopy), Entry("early", &StrCopy), Entry("late", &StrCopy),
                       Entry("quitter", &StrCopy)};
    request.Workers = 1;
    request.PlaceCode = false;
    request.PrecisionPercent = 0.001;
    request.MaxSeconds = 1e6;
    return request;
}

// What the run asked, call by call.
struct TCall {
    std::vector<bool> Active;
    bool Wait;
};

class Admission : public TBenchTest {};

TEST_F(Admission, EntriesJoinAndLeaveBetweenStagesAndNoLookWaitsForThem) {
    // Call 1: "late" still waits: a stage of one batch without a look deals base, early and
    // quitter. Call 2: quitter withdrawn (its 10 turns leave), late still waits: another such
    // stage of base and early. Call 3: late admitted: stage 1 of the looks (base, early, late).
    // Call 4, after look 1: stage 2 of the same three; the cap of 2 looks ends the run before
    // the third look, the first an entry may stop at.
    const std::vector<std::vector<A>> script = {
        {A::Admitted, A::Admitted, A::Waiting, A::Admitted},
        {A::Admitted, A::Admitted, A::Waiting, A::Withdrawn},
        {A::Admitted, A::Admitted, A::Admitted, A::Withdrawn},
        {A::Admitted, A::Admitted, A::Admitted, A::Withdrawn},
    };
    std::vector<TCall> calls;
    TComparisonRequest request = Request();
    request.MaxLooks = 2;
    request.Admission = [&](const std::vector<bool>& Active, bool Wait) {
        calls.push_back({Active, Wait});
        return script.at(std::min(calls.size(), script.size()) - 1);
    };
    const TComparisonResult result = RunComparison(request);
    ASSERT_EQ(calls.size(), 4u);
    for (const TCall& call : calls)
        EXPECT_FALSE(call.Wait) << "something could be measured at every call";
    // No entry stops taking rounds before the third look, so every entry is still active after
    // look 1, the withdrawn quitter too: it takes no round all the same (the turns above), and
    // at the cap it is settled (below).
    EXPECT_EQ(calls[2].Active, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(calls[3].Active, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(result.Looks, 2);
    EXPECT_EQ(result.Workers, 4); // two stages while late waited, two with looks
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        EXPECT_EQ(TurnsOf(result, sub), (std::map<int, std::size_t>{{0, 40}, {1, 40}, {2, 20}}))
            << "Sub" << sub;
    EXPECT_EQ(result.Unsettled, (std::vector<bool>{false, true, true, false}));
    EXPECT_FALSE(result.Bench[3].Paired) << "the quitter keeps no pair with the baseline";
    EXPECT_TRUE(result.Bench[2].Paired);
}

TEST_F(Admission, NothingToMeasureAsksAgainWithWait) {
    // The baseline waits at call 1 and early is the only other entry admitted: nothing can be
    // measured, so call 2 comes at once with Wait; then all are admitted and one stage is taken.
    std::vector<TCall> calls;
    TComparisonRequest request = Request();
    request.Entries.resize(3);
    request.MaxLooks = 1;
    request.Admission = [&](const std::vector<bool>& Active, bool Wait) {
        calls.push_back({Active, Wait});
        return calls.size() == 1 ? std::vector<A>{A::Waiting, A::Admitted, A::Admitted}
                                 : std::vector<A>(3, A::Admitted);
    };
    const TComparisonResult result = RunComparison(request);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].Wait);
    EXPECT_TRUE(calls[1].Wait);
    EXPECT_EQ(result.Workers, 1);
    EXPECT_EQ(TurnsOf(result, 1), (std::map<int, std::size_t>{{0, 10}, {1, 10}, {2, 10}}));
}

TEST_F(Admission, AnAnswerThatDoesNotNameEveryEntryIsRefused) {
    TComparisonRequest request = Request();
    request.Admission = [](const std::vector<bool>&, bool) { return std::vector<A>{A::Admitted}; };
    EXPECT_THROW(RunComparison(request), std::invalid_argument);
}

} // namespace
