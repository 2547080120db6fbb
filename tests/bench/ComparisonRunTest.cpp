// Taking the turns of a comparison: the order of each round, the pairing, worker processes, the
// measurement's figures from fixed turns and the requests it refuses.
#include "bench/Comparison.h"
#include "bench/ComparisonGate.h"
#include "bench/ComparisonOutput.h"
#include "tests/bench/BenchTestSupport.h"
#include "tests/bench/ComparisonTestSupport.h"
#include "tests/bench/EnumPrinters.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

TEST(TurnOrder, EveryRoundIsAFreshUniformPermutation) {
    TTurnOrder order(4, 77);
    std::map<std::vector<int>, int> seen;
    const int rounds = 4800; // 200 of each of the 24 orders expected
    std::vector<int> previous;
    int repeatsOfPrevious = 0;
    for (int r = 0; r < rounds; ++r) {
        const std::vector<int> round = order.NextRound();
        std::vector<int> sorted = round;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2, 3})) << "round " << r;
        repeatsOfPrevious += round == previous;
        previous = round;
        ++seen[round];
    }
    EXPECT_EQ(seen.size(), 24u);
    for (const auto& [permutation, count] : seen) {
        EXPECT_GT(count, 140); // 200 +- more than 4 standard deviations (13.9)
        EXPECT_LT(count, 260);
    }
    // A fresh draw repeats the last order 1 time in 24, not every time.
    EXPECT_GT(repeatsOfPrevious, 100);
    EXPECT_LT(repeatsOfPrevious, 300);
}

TEST(TurnOrder, SeedDecidesTheSequence) {
    TTurnOrder a(5, 1), b(5, 1), c(5, 2);
    bool differs = false;
    for (int r = 0; r < 20; ++r) {
        const std::vector<int> ra = a.NextRound();
        EXPECT_EQ(ra, b.NextRound());
        differs = differs || ra != c.NextRound();
    }
    EXPECT_TRUE(differs);
}

std::string WorkerCount(const ::testing::TestParamInfo<int>& Info) {
    return Info.param == 1 ? "InThisProcess" : std::to_string(Info.param) + "Workers";
}

class ComparisonRun : public TBenchTest, public ::testing::WithParamInterface<int> {};

// Run in this process (1 worker) and in forked workers: the same shape of turns.
TEST_P(ComparisonRun, EachRoundGivesEveryEntryOneTurnInAShuffledOrder) {
    TComparisonRequest request;
    request.Entries = {Entry("a", &StrCopy), Entry("b", &StrCopy), Entry("c", &StrCopy)};
    request.Baseline = 1;
    request.BudgetSeconds = 0.02;
    request.Workers = GetParam();
    request.Resamples = 50;
    std::vector<int> progress;
    request.Progress = [&](const TComparisonProgress& p) {
        EXPECT_EQ(p.Workers, GetParam());
        progress.push_back(p.Worker);
    };
    StrCopyFunction = &RecordingStrCopy;
    const TComparisonResult result = RunComparison(request);
    EXPECT_EQ(StrCopyFunction, &RecordingStrCopy);
    std::vector<int> workers(static_cast<std::size_t>(GetParam()));
    for (int w = 0; w < GetParam(); ++w)
        workers[static_cast<std::size_t>(w)] = w + 1;
    EXPECT_EQ(progress, workers);
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        // Passes are clamped to the test's shortened NoOfRuns.
        EXPECT_GE(result.PassesPerRepeat[sub - 1], 1u);
        EXPECT_LE(result.PassesPerRepeat[sub - 1], NoOfRuns());
        std::map<std::pair<int, int>, std::vector<int>> rounds;
        for (const TComparisonTurn& t : result.Turns[sub - 1]) {
            std::vector<int>& r = rounds[{t.Worker, t.Round}];
            EXPECT_EQ(t.Position, static_cast<int>(r.size()));
            r.push_back(t.Entry);
            EXPECT_GT(t.Ticks, 0);
        }
        std::set<std::vector<int>> orders;
        std::set<int> seenWorkers;
        std::map<int, int> roundsPerWorker;
        for (const auto& [key, order] : rounds) {
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2}));
            orders.insert(order);
            seenWorkers.insert(key.first);
            ++roundsPerWorker[key.first];
        }
        EXPECT_EQ(static_cast<int>(seenWorkers.size()), GetParam());
        for (const auto& [worker, count] : roundsPerWorker)
            EXPECT_GE(count, 5) << "worker " << worker; // the floor on rounds
        EXPECT_GT(orders.size(), 1u);
        const TEntryOutcome& baseline = result.Outcome(1, sub);
        EXPECT_EQ(baseline.Verdict, TVerdict::Baseline);
        EXPECT_EQ(baseline.Ratio.Ratio, 1);
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(result.Outcome(e, sub).Times.size() + result.Outcome(e, sub).Disturbed,
                      rounds.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, ComparisonRun, ::testing::Values(1, 3), WorkerCount);

class ComparisonFault : public TBenchTest, public ::testing::WithParamInterface<int> {};

TEST_P(ComparisonFault, NamesTheFaultingEntry) {
    for (int baseline : {0, 1}) {
        TComparisonRequest request;
        request.Entries = {Entry("good", &StrCopy), Entry("bad", &FaultingStrCopy)};
        request.Baseline = baseline;
        request.BudgetSeconds = 0.01;
        request.Workers = GetParam();
        try {
            RunComparison(request);
            ADD_FAILURE() << "no failure with baseline " << baseline;
        } catch (const EComparisonFailure& Failure) {
            EXPECT_EQ(std::string(Failure.what()).rfind("bad: ", 0), 0u) << Failure.what();
            EXPECT_NE(std::string(Failure.what()).find("ccess violation"), std::string::npos)
                << Failure.what();
        }
        EXPECT_EQ(StrCopyFunction, &StrCopy);
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, ComparisonFault, ::testing::Values(1, 2), WorkerCount);

__attribute__((regparm(2))) char* ExitingStrCopy(char*, const char*) {
    ::_exit(0);
}
__attribute__((regparm(2))) char* AbortingStrCopy(char*, const char*) {
    std::abort();
}
__attribute__((regparm(2))) char* BlockingStrCopy(char*, const char*) {
    for (;;)
        ::pause();
}

// A routine that ends or stalls the worker process running it (its turns or, as the baseline,
// the calibration) is named with what it did, whichever entry it is.
TEST_F(TBenchTest, AWorkerEndedByItsRoutineNamesTheRoutine) {
    ::setenv("MERIDIAN_WALL_LIMIT", "1", 1);
    const std::pair<TStrCopyFunction, const char*> cases[] = {
        {&ExitingStrCopy, "bad: bad ended its process (exit code 0)"},
        {&AbortingStrCopy, "bad: bad ended its process (signal 6 (Aborted))"},
        {&BlockingStrCopy, "bad: bad did not return within 1 seconds"},
    };
    for (const auto& [routine, expected] : cases)
        for (int baseline : {0, 1}) {
            SCOPED_TRACE(std::string(expected) + ", baseline " + std::to_string(baseline));
            TComparisonRequest request;
            request.Entries = {Entry("good", &StrCopy), Entry("bad", routine)};
            request.Baseline = baseline;
            request.BudgetSeconds = 0.01;
            request.Workers = 2;
            request.Jobs = 2;
            try {
                RunComparison(request);
                ADD_FAILURE() << "no failure";
            } catch (const EComparisonFailure& Failure) {
                EXPECT_EQ(std::string(Failure.what()), expected);
                EXPECT_EQ(Failure.Entry, 1);
            }
        }
    ::unsetenv("MERIDIAN_WALL_LIMIT");
}

__attribute__((regparm(2))) char* KilledStrCopy(char*, const char*) {
    ::kill(::getpid(), SIGKILL);
    return nullptr;
}

// Code that cannot end its worker (Catalogue), whose worker dies by SIGKILL all the same: a
// signal from outside, every time. No entry is charged: the checks say not judged, and the
// comparison, having started the calibration's or a measuring worker once more, raises
// EComparisonNotJudged (the baseline alone for the calibration, every entry for the turns). The
// same routine not marked as catalogue code is charged with its worker's death, as before.
TEST_F(TBenchTest, AWorkerOfCatalogueCodeEndedFromOutsideIsNotJudged) {
    TComparisonEntry killed = Entry("killed", &KilledStrCopy);
    killed.Catalogue = true;
    TComparisonEntry good = Entry("good", &StrCopy);
    good.Catalogue = true;

    const std::vector<TEntryCheck> checks = CheckBeforeMeasuring({good, killed}, {false, false}, 2);
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_TRUE(checks[0].Passed);
    EXPECT_FALSE(checks[0].NotJudged);
    EXPECT_FALSE(checks[1].Passed);
    EXPECT_TRUE(checks[1].NotJudged);
    EXPECT_EQ(checks[1].Message, "not judged: its worker was ended by signal 9 from outside");

    TComparisonEntry charged = killed;
    charged.Catalogue = false;
    const std::vector<TEntryCheck> own = CheckBeforeMeasuring({charged}, {false}, 1);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(own[0].NotJudged);
    EXPECT_EQ(own[0].Message, "killed ended its process (signal 9 (Killed))");

    const std::pair<int, std::vector<int>> cases[] = {{1, {1}}, {0, {0, 1}}};
    for (const auto& [baseline, notJudged] : cases) {
        SCOPED_TRACE("baseline " + std::to_string(baseline));
        TComparisonRequest request;
        request.Entries = {good, killed};
        request.Baseline = baseline;
        request.BudgetSeconds = 0.01;
        request.Workers = 2;
        request.Jobs = 2;
        try {
            RunComparison(request);
            ADD_FAILURE() << "no failure";
        } catch (const EComparisonNotJudged& Incomplete) {
            EXPECT_EQ(Incomplete.Entries, notJudged);
            EXPECT_NE(std::string(Incomplete.what()).find("by a signal from outside, twice"),
                      std::string::npos)
                << Incomplete.what();
        }
        request.Entries[1].Catalogue = false;
        try {
            RunComparison(request);
            ADD_FAILURE() << "no failure";
        } catch (const EComparisonFailure& Failure) {
            EXPECT_EQ(std::string(Failure.what()),
                      "killed: killed ended its process (signal 9 (Killed))");
            EXPECT_EQ(Failure.Entry, 1);
        }
    }
}

// The wall-clock limit is for a routine that stops returning, not for a worker's whole share:
// with a limit of 2 seconds, workers whose turns of sound routines take about 2.7 seconds each
// (3 sub-benchmarks x 2 entries x 0.9 s over 2 workers) keep making steps and complete.
TEST_F(TBenchTest, AWorkerStillTakingStepsOutlivesTheWallLimit) {
    ::setenv("MERIDIAN_WALL_LIMIT", "2", 1);
    TComparisonRequest request;
    request.Entries = {Entry("a", &StrCopy), Entry("b", &StrCopy)};
    request.BudgetSeconds = 0.9;
    request.Workers = 2;
    request.Jobs = 2;
    request.Resamples = 20;
    try {
        const TComparisonResult result = RunComparison(request);
        ASSERT_EQ(result.Spans.size(), 2u);
        EXPECT_GT(result.Outcome(1, 3).Times.size(), 0u);
    } catch (const EComparisonFailure& Failure) {
        ADD_FAILURE() << Failure.what();
    }
    ::unsetenv("MERIDIAN_WALL_LIMIT");
}

TEST_F(TBenchTest, ComparisonRefusesRequestsItCannotRun) {
    const TComparisonEntry good = Entry("good", &StrCopy);
    const std::vector<std::pair<const char*, void (*)(TComparisonRequest&)>> cases = {
        {"no entries", [](TComparisonRequest& r) { r.Entries.clear(); }},
        {"baseline -1", [](TComparisonRequest& r) { r.Baseline = -1; }},
        {"baseline past the end", [](TComparisonRequest& r) { r.Baseline = 2; }},
        {"null routine", [](TComparisonRequest& r) { r.Entries[1].Routine = nullptr; }},
        {"zero budget", [](TComparisonRequest& r) { r.BudgetSeconds = 0; }},
        {"no workers", [](TComparisonRequest& r) { r.Workers = 0; }},
        {"zero repeat", [](TComparisonRequest& r) { r.RepeatMilliseconds = 0; }},
    };
    for (const auto& [name, spoil] : cases) {
        TComparisonRequest request;
        request.Entries = {good, good};
        request.BudgetSeconds = 0.01;
        request.Workers = 1;
        spoil(request);
        EXPECT_THROW(RunComparison(request), std::invalid_argument) << name;
    }
}

TEST_F(TBenchTest, CalibrationAimsTheRepeatAtItsDuration) {
    SetNoOfRuns(1000);
    // Every timed stretch lasts 1 ms of a 1 GHz counter, whatever its passes: the first trial
    // (1 pass) is already past a quarter of 2 ms, and 1 ms per pass asks for 2 passes.
    TScriptedCounter::Install(1000000000, {1000000});
    EXPECT_EQ(CalibratePasses(1, &StrCopy, 2), 2u);
    // 1 us per stretch: the trials double up to the cap of 1000 passes and the estimate
    // (1 ns per pass) asks for far more than the cap allows.
    TScriptedCounter::Install(1000000000, {1000});
    EXPECT_EQ(CalibratePasses(2, &StrCopy, 2), 1000u);
    // 500 us for 1 pass is exactly a quarter of 2 ms, enough to stop; 4 passes fill 2 ms.
    TScriptedCounter::Install(1000000000, {500000});
    EXPECT_EQ(CalibratePasses(3, &StrCopy, 2), 4u);
}

TEST_F(TBenchTest, EvaluationTurnsTicksIntoTimesScoresAndVerdicts) {
    SetNoOfRuns(NOOFRUNS);
    // The other entry takes twice the baseline's time in every round, while the machine slows.
    TComparisonResult r = FixedTurns({{600000, 1200000},
                                      {660000, 1320000},
                                      {690000, 1380000},
                                      {660000, 1320000},
                                      {630000, 1260000}});
    EvaluateComparison(r, 200, 1);
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        const TEntryOutcome& base = r.Outcome(0, sub);
        const TEntryOutcome& other = r.Outcome(1, sub);
        const double calls = SubBenchmarkCalls(sub, 10);
        EXPECT_DOUBLE_EQ(base.Summary.Median, 660000 / calls);
        EXPECT_DOUBLE_EQ(base.Summary.Minimum, 600000 / calls);
        EXPECT_DOUBLE_EQ(base.TimePerCall, base.Summary.Median);
        // A full repeat has NOOFRUNS / 10 times the passes: the score is scale x seconds.
        const double seconds = 660000e-9 * NOOFRUNS / 10;
        EXPECT_EQ(base.Score,
                  static_cast<std::uint32_t>(std::llround(SubBenchmarkScale(sub) * seconds)));
        EXPECT_DOUBLE_EQ(other.Ratio.Ratio, 2);
        EXPECT_DOUBLE_EQ(other.Ratio.Low, 2);
        EXPECT_DOUBLE_EQ(other.Ratio.High, 2);
        EXPECT_EQ(other.Verdict, TVerdict::Slower);
        EXPECT_EQ(base.Verdict, TVerdict::Baseline);
        // One worker: its spread is the robust cv 1.4826 x 30000 / 660000 = 6.7 %, below 10 %.
        EXPECT_NEAR(base.WorkerSpread, 1.4826 * 30000 / 660000, 1e-12);
        EXPECT_FALSE(base.Noisy);
    }
    r.NoiseLimit = 0.05;
    EvaluateComparison(r, 200, 1);
    EXPECT_TRUE(r.Outcome(0, 1).Noisy);
    EXPECT_FALSE(r.Outcome(1, 1).Noisy); // only the baseline's spread warns
}

// Four workers whose baseline differs by half from one to the next (placements, processes) but
// holds to about 1 % within each: pooled, the repeats spread widely; the machine is not noisy.
// Then the same workers with a spread of about 15 % each: noisy. A third of the turns disturbed
// makes the machine busy.
TEST_F(TBenchTest, EvaluationJudgesNoiseWithinWorkersAndCountsDisturbedTurns) {
    const auto result = [](double Swing, int DisturbedEvery) {
        TComparisonResult r = FixedTurns({});
        r.Workers = 4;
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
            for (int w = 0; w < 4; ++w)
                for (int round = 0; round < 9; ++round) {
                    const double base = 1000 * (1 + 0.5 * w) * (1 + Swing * (round % 3 - 1));
                    for (int e = 0; e < 2; ++e)
                        r.Turns[sub - 1].push_back(
                            {w, round, e, e, std::llround(base * (e ? 1.2 : 1)),
                             DisturbedEvery > 0 && (round * 2 + e) % DisturbedEvery == 0});
                }
        EvaluateComparison(r, 100, 1);
        return r;
    };
    const TComparisonResult steady = result(0.01, 0);
    const TEntryOutcome& base = steady.Outcome(0, 1);
    EXPECT_GT(base.Summary.RobustCv, 0.3) << "the workers' differences make a wide pool";
    EXPECT_NEAR(base.WorkerSpread, 1.4826 * 0.01, 1e-3);
    EXPECT_FALSE(base.Noisy);
    EXPECT_EQ(steady.DisturbedShare[0], 0);
    EXPECT_FALSE(steady.Busy(1));
    EXPECT_NEAR(steady.Outcome(1, 1).Ratio.Ratio, 1.2, 1e-9);

    const TComparisonResult noisy = result(0.15, 0);
    EXPECT_NEAR(noisy.Outcome(0, 1).WorkerSpread, 1.4826 * 0.15, 1e-3);
    EXPECT_TRUE(noisy.Outcome(0, 1).Noisy);
    EXPECT_FALSE(noisy.Outcome(1, 1).Noisy); // only the baseline's spread warns

    const TComparisonResult busy = result(0.01, 3); // every third turn of 18 per worker
    EXPECT_NEAR(busy.DisturbedShare[0], 6.0 / 18, 1e-12);
    EXPECT_TRUE(busy.Busy(1));
    EXPECT_TRUE(ComparisonText(busy).find("Warning: the machine is busy on Sub1 (33 %") !=
                std::string::npos)
        << ComparisonText(busy);
    EXPECT_EQ(ComparisonText(steady).find("Warning"), std::string::npos) << ComparisonText(steady);
}

TEST_F(TBenchTest, EvaluationLeavesOutThePairOfADisturbedTurn) {
    std::vector<std::vector<std::int64_t>> rounds(8, {1000, 1000});
    rounds[3] = {1000, 9000};
    TComparisonResult r = FixedTurns(rounds);
    for (TComparisonTurn& t : r.Turns[0])
        t.Disturbed = t.Round == 3 && t.Entry == 1;
    EvaluateComparison(r, 100, 1);
    EXPECT_EQ(r.Outcome(0, 1).Disturbed, 0u); // the baseline's own turn was clean
    EXPECT_EQ(r.Outcome(1, 1).Disturbed, 1u);
    EXPECT_EQ(r.Outcome(1, 1).Times.size(), 7u);
    EXPECT_EQ(r.Outcome(1, 1).Summary.StdDev, 0); // the slow turn is gone with its round
    EXPECT_EQ(r.Outcome(1, 1).Ratio.Ratio, 1);
    EXPECT_EQ(r.Outcome(1, 2).Times.size(), 8u); // other sub-benchmarks keep theirs
    EXPECT_GT(r.Outcome(1, 2).Summary.StdDev, 0);
}

TEST_F(TBenchTest, EvaluationKeepsAllRoundsWhenTooFewAreClean) {
    TComparisonResult r = FixedTurns(std::vector<std::vector<std::int64_t>>(6, {1000, 1100}));
    for (TComparisonTurn& t : r.Turns[0])
        t.Disturbed = t.Round < 2;
    EvaluateComparison(r, 100, 1);
    EXPECT_EQ(r.Outcome(1, 1).Times.size(), 6u);
    EXPECT_EQ(r.Outcome(1, 1).Disturbed, 0u);
    EXPECT_NEAR(r.Outcome(1, 1).Ratio.Ratio, 1.1, 1e-12);
}

// A clock that only the routines move: every call adds its routine's cost in nanoseconds, so a
// repeat of one routine takes exactly its cost times its calls and the ratio of two routines is
// the ratio of their costs in every round, whatever the machine does meanwhile.
std::int64_t VirtualNow = 0;

bool VirtualFrequency(std::int64_t* Value) {
    *Value = 1000000000;
    return true;
}

bool VirtualCounter(std::int64_t* Value) {
    *Value = VirtualNow;
    return true;
}

template <int Cost> STRCOPY_ROUTINE CostlyCopy(char* Dest, const char* Source) {
    VirtualNow += Cost;
    char* d = Dest;
    while ((*d++ = *Source++) != 0) {
    }
    return Dest;
}

// The request users get (README: "same" within +-1 %, "faster"/"slower" wholly beyond 1 %):
// ratios 0.97, 0.995 and 1.03 against the baseline are faster, same and slower, and the text says
// so with the band it used. A band of +-5 % would call all three "same".
TEST_F(TBenchTest, DefaultRequestJudgesByTheOnePercentBand) {
    TComparisonRequest request;
    request.Entries = {Entry("base", &CostlyCopy<1000>), Entry("quicker", &CostlyCopy<970>),
                       Entry("level", &CostlyCopy<995>), Entry("slower", &CostlyCopy<1030>)};
    // Only what makes the run short in a test: one worker in this process, a small budget.
    request.Workers = 1;
    request.BudgetSeconds = 0.01;
    request.Resamples = 100;
    VirtualNow = 0;
    SetPerformanceCounter({&VirtualFrequency, &VirtualCounter});
    const TComparisonResult result = RunComparison(request);
    const std::pair<int, TVerdict> expected[] = {
        {1, TVerdict::Faster}, {2, TVerdict::Same}, {3, TVerdict::Slower}};
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub)
        for (const auto& [entry, verdict] : expected) {
            const TEntryOutcome& o = result.Outcome(entry, sub);
            EXPECT_EQ(o.Verdict, verdict) << result.Entries[std::size_t(entry)].Name << " Sub"
                                          << sub << ": " << o.Ratio.Low << " - " << o.Ratio.High;
        }
    const std::string text = ComparisonText(result);
    EXPECT_NE(text.find("same = within +-1.0 %."), std::string::npos) << text;
    const std::pair<const char*, const char*> lines[] = {
        {"quicker", "faster"}, {"level", "same"}, {"slower", "slower"}};
    for (const auto& [name, verdict] : lines) {
        const std::regex row(std::string(name) + " .* " + verdict);
        int found = 0;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            found += std::regex_match(line, row);
        // Three sub-benchmarks and the Bench row, all beyond or within the band alike.
        EXPECT_EQ(found, 4) << name << " should read " << verdict
                            << " on every sub-benchmark and Bench\n"
                            << text;
    }
}

} // namespace
