// The estimate printed at the start of compare and rank, and the time remaining that progress
// shows: every part of the run, each worked out by hand from the shape of the run and the
// per-part costs the header states.
#include "cli/ComparisonRun.h"
#include "cli/Progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using cli::EstimateRun;
using cli::TRunShape;

// rank's defaults over the 75 entries and the baseline's own: 75 entries, budget 1 s, 8 jobs,
// 64 workers, groups of 3, 13 validators and 13 checkers.
TEST(RunEstimate, RankOfTheCatalogueAddsEveryPart) {
    TRunShape shape;
    shape.Entries = 75;
    shape.BudgetSeconds = 1;
    shape.Jobs = 8;
    shape.Workers = 64;
    shape.GroupSize = 3;
    shape.Validators = 13;
    shape.Checkers = 13;
    const cli::TRunEstimate e = EstimateRun(shape);
    // 75 entries over 13 validators: 6 batches (5 of 13 and one of 10).
    EXPECT_DOUBLE_EQ(e.Validation, 6 * cli::ValidationSecondsPerEntry);
    EXPECT_DOUBLE_EQ(e.Checks, 6 * cli::CheckSecondsPerEntry);
    // 64 workers, 8 at a time: 8 batches.
    EXPECT_DOUBLE_EQ(e.Starts, 8 * cli::WorkerStartSeconds);
    // Each worker's share is 1 s x 75 / 64 = 1.171875 s per sub-benchmark, more than its least
    // rounds (a deal of 74 in threes is 25 rounds of 4 repeats of 2 ms: 0.2 s); three
    // sub-benchmarks in 8 batches: 28.125 s, what 3 x 75 x 1 / 8 says.
    EXPECT_DOUBLE_EQ(e.Measuring, 28.125);
    EXPECT_DOUBLE_EQ(e.Total(), cli::StartSeconds + e.Validation + e.Checks + e.Starts + 28.125);
    EXPECT_GT(e.Total(), 28.125 + 12) << "the validation is no small part of such a run";
}

// A budget too small to hold the least rounds: the rounds decide.
TEST(RunEstimate, TheLeastRoundsOutlastATinyBudget) {
    TRunShape shape;
    shape.Entries = 75;
    shape.BudgetSeconds = 0.01; // a share of 0.01 x 75 / 8 = 0.09375 s
    shape.Jobs = 1;
    shape.Workers = 8;
    shape.GroupSize = 3;
    shape.Checkers = 4;
    const cli::TRunEstimate e = EstimateRun(shape);
    EXPECT_EQ(e.Validation, 0);                                 // no validation suite
    EXPECT_DOUBLE_EQ(e.Checks, 19 * cli::CheckSecondsPerEntry); // 75 over 4: 19 batches
    EXPECT_DOUBLE_EQ(e.Starts, 8 * cli::WorkerStartSeconds);
    // 25 rounds of 4 repeats of 2 ms = 0.2 s per sub-benchmark, 3 of them, 8 workers in turn.
    EXPECT_NEAR(e.Measuring, 8 * 3 * 0.2, 1e-12);
}

// compare: every entry in every round; the least rounds are 5 of all entries.
TEST(RunEstimate, CompareOfTwoAtItsDefaults) {
    TRunShape shape;
    shape.Entries = 2;
    shape.BudgetSeconds = 4; // a share of 4 x 2 / 256 = 0.03125 s, above 5 x 2 x 2 ms = 0.02 s
    shape.Jobs = 8;
    shape.Workers = 256;
    shape.Checkers = 13;
    cli::TRunEstimate e = EstimateRun(shape);
    EXPECT_DOUBLE_EQ(e.Checks, 1 * cli::CheckSecondsPerEntry);
    EXPECT_DOUBLE_EQ(e.Starts, 32 * cli::WorkerStartSeconds);
    EXPECT_DOUBLE_EQ(e.Measuring, 3 * 0.03125 * 32); // 3 s, as 3 x 2 x 4 / 8 says
    shape.BudgetSeconds = 1; // a share of 0.0078125 s: the 5 rounds of 0.02 s decide
    e = EstimateRun(shape);
    EXPECT_NEAR(e.Measuring, 3 * 0.02 * 32, 1e-12);
    // One worker runs in the caller: nothing to start, more jobs than workers change nothing.
    shape.Workers = 1;
    e = EstimateRun(shape);
    EXPECT_EQ(e.Starts, 0);
    EXPECT_DOUBLE_EQ(e.Measuring, 3 * 1.0 * 2);
}

} // namespace

namespace {

// rank's defaults to a precision over the 75, the gate beside the measuring on 5 CPUs.
TEST(RunEstimate, ToAPrecisionTheLooksFollowTheSpreadAndTheGateRunsBeside) {
    TRunShape shape;
    shape.Entries = 75;
    shape.Jobs = 8;
    shape.Workers = 64;
    shape.GroupSize = 3;
    shape.Validators = 5;
    shape.Checkers = 5;
    shape.PrecisionPercent = 2;
    shape.MaxSeconds = 300;
    shape.Beside = true;
    cli::TRunEstimate e = EstimateRun(shape);
    // 75 entries over 5: 15 batches of the suite and of the checks; the measuring waits only
    // for the baseline's suite and checks.
    EXPECT_DOUBLE_EQ(e.Validation, 15 * 2.3);
    EXPECT_DOUBLE_EQ(e.Checks, 15 * 0.03);
    EXPECT_DOUBLE_EQ(e.FirstGate, 2.3 + 0.03);
    // Workers needed for +-2 % at a spread of 15 % a worker: (3.023 x 15 / 2)^2 = 514.04. After
    // L stages of 1 .. L batches of 8 there are 4 L (L + 1) workers: 440 at L = 10, 528 at 11.
    EXPECT_EQ(e.Looks, 11);
    // A worker: a deal of 74 in threes is 25 rounds of 4 repeats of 2 ms, 3 sub-benchmarks:
    // 0.6 s, and 0.05 s to start; a look: 0.02 s an entry, 1.5 s. 66 batches and 11 looks.
    EXPECT_NEAR(e.Measuring, 66 * 0.65 + 11 * 1.5, 1e-9); // 59.4 s
    // The measuring after the baseline's gate outlasts the gate (34.95 s).
    EXPECT_NEAR(e.Total(), 0.6 + 2.33 + 59.4, 1e-9);

    // The cap: the run ends at the look after 10 s have passed: 2.15, 4.95, 8.4, then 12.5 s.
    shape.MaxSeconds = 10;
    e = EstimateRun(shape);
    EXPECT_EQ(e.Looks, 4);
    EXPECT_NEAR(e.Measuring, 12.5, 1e-9);
    // With the gate first, the parts add up: the gate now outlasts nothing.
    shape.Beside = false;
    e = EstimateRun(shape);
    EXPECT_NEAR(e.Total(), 0.6 + 34.5 + 0.45 + 12.5, 1e-9);
}

// compare's defaults to a precision: every entry in every round, so a worker's spread is a
// turn's over the square root of its turns.
TEST(RunEstimate, CompareToAPrecisionTakesTheSpreadOfItsTurns) {
    TRunShape shape;
    shape.Entries = 2;
    shape.Jobs = 8;
    shape.Workers = 256;
    shape.Checkers = 5;
    shape.PrecisionPercent = 1;
    shape.Beside = true;
    const cli::TRunEstimate e = EstimateRun(shape);
    // 10 rounds a stage in each of 3 sub-benchmarks: 8 % / sqrt(30) = 1.4606 %; workers needed
    // (3.023 x 1.4606 / 1)^2 = 19.50: 8 after one stage, 24 after two.
    EXPECT_NEAR(e.Spread, 8 / std::sqrt(30.0), 1e-12);
    EXPECT_EQ(e.Looks, 2);
    // A worker: 3 x 10 rounds of 2 repeats of 2 ms and its start, 0.17 s; 3 batches, 2 looks of
    // 2 entries at 0.02 s.
    EXPECT_NEAR(e.Measuring, 3 * 0.17 + 2 * 0.04, 1e-9);
    EXPECT_NEAR(e.Total(), 0.6 + 0.03 + 0.59, 1e-9); // after the baseline's checks alone
}

// The gate beside the measuring: the CPUs after the first --jobs of the affinity set, none of
// those the measuring workers take; none left, nothing beside.
TEST(GateCpus, TheRestOfTheAffinitySetAfterTheMeasuringOnes) {
    struct TCase {
        std::vector<int> Cpus;
        int Jobs;
        std::vector<int> Gate;
    };
    const TCase cases[] = {
        {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 8, {10, 11, 12, 13, 14}},
        {{0, 1}, 1, {1}},
        {{0, 1}, 2, {}},        // a 2-CPU machine at 2 jobs: the gate first
        {{0, 4, 9}, 5, {}},     // more jobs than CPUs
        {{3, 7, 8}, 1, {7, 8}}, // the set's own CPUs, not a count
    };
    for (const TCase& c : cases)
        EXPECT_EQ(cli::GateCpusBeside(c.Cpus, c.Jobs), c.Gate) << c.Jobs << " jobs";
}

// The time remaining from the plan and the pace so far.
TEST(ProgressRemaining, ThePlanSteadiesTheFirstEntriesAndThePaceTakesOver) {
    struct TCase {
        int Done, Count;
        double Elapsed, Planned, Remaining;
    };
    const TCase cases[] = {
        {0, 10, 5, 0, -1},    // no plan, nothing done: unknown
        {2, 10, 20, 0, 80},   // no plan: 10 s an entry for 8 more
        {0, 75, 5, 60, 55},   // the plan's time left
        {0, 75, 70, 60, -1},  // the plan overrun with none done: unknown, not 0
        {1, 75, 2, 60, 59.2}, // 58 x 74/75 + (2 x 74) x 1/75, not the pace's 148
        {10, 75, 90, 60, 78}, // past the plan: only the pace, 9 s x 65, weighed 10/75
        {75, 75, 70, 60, 0},
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(cli::RemainingSeconds(c.Done, c.Count, c.Elapsed, c.Planned), c.Remaining, 1e-9)
            << c.Done << " of " << c.Count << " after " << c.Elapsed << " s, plan " << c.Planned;
}

} // namespace
