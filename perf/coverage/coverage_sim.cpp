// How often the Bench intervals of a run to a precision contain the true ratio, when the
// intervals were looked at after every stage and the stages stopped by them.
//
// No routine runs: every turn is drawn from a model with known ratios, and the real stopping
// code (RunUntilSettled with StillTakingRounds), the real round deal (TRoundPlan) and the real
// evaluation (EvaluateComparison, the bootstrap over workers) decide and judge, as in
// RunComparison's stages. A turn's time per call is
//
//   baseline time of the sub-benchmark x true ratio of the entry
//     x placement (per worker and entry: the code's place, drawn once per worker)
//     x drift (per round: the machine's speed, shared by every turn of the round)
//     x noise (per turn)
//
// each factor log-normal around 1; a turn is disturbed (its time lengthened by a random share,
// flagged as the scheduling marks would flag it) with a given chance, and a few unflagged turns
// are slow (an interrupt the marks do not see). The per-round ratio then has the true ratio as
// its median, which the paired-median estimator estimates.
//
//   coverage_sim [--runs N] [--seed S] [--catalogue] [--precision P] [--placement SD]
//                [--drift SD] [--noise SD] [--disturbed SHARE] [--batch W] [--resamples R]
//                [--max-seconds S] [--fixed STAGES]
//
// Entries: the baseline, two twins of one true ratio (1.46), 0.906, 0.754 and 1.98 (the five of
// the design study); with --catalogue 75 entries as the catalogue is made of: families of four
// alignment copies of one true ratio each. Per run and entry one line:
//   entry RUN NAME TRUE RATIO LOW HIGH COVERED STATE HALF_WIDTH_PERCENT
// STATE: precision, rank (stopped by them) or unsettled; with --fixed every entry takes that
// many stages without a look (STATE fixed), the same intervals without the repeated looks.
// RUN is the seed times 1000000 plus the run's number. Then per run
//   run RUN LOOKS WORKERS SIMULATED_SECONDS
#include "bench/BenchmarkData.h"
#include "bench/Comparison.h"
#include "bench/ComparisonStopping.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct TModel {
    double Placement = 0.02;
    double Drift = 0.05;
    double Noise = 0.03;
    double DisturbedShare = 0.10;
    double SlowShare = 0.01;
};

struct TSetup {
    int Runs = 100;
    std::uint64_t Seed = 1;
    bool Catalogue = false;
    double Precision = 1;
    int Batch = 8;
    int Resamples = 2000;
    double MaxSeconds = 300;
    double RepeatSeconds = 0.002;
    int FixedStages = 0; // above 0: this many stages of every entry, no look, one evaluation
    TModel Model;
};

// The true Bench ratios, the baseline's (1) first.
std::vector<double> TrueRatios(bool Catalogue) {
    if (!Catalogue)
        return {1.0, 1.46, 1.46, 0.906, 0.754, 1.98};
    std::vector<double> ratios{1.0};
    // 18 families of four copies spread from 0.7 to 2.4, and two entries of their own.
    for (int family = 0; family < 18; ++family)
        for (int copy = 0; copy < 4; ++copy)
            ratios.push_back(0.7 + 0.1 * family);
    ratios.push_back(1.02);
    ratios.push_back(0.98);
    return ratios;
}

// Baseline times per call of the three sub-benchmarks (ns), about those measured.
constexpr double BaselineNs[ComparisonSubBenchmarks] = {3.8, 10.1, 5.6};

class TSimulation {
public:
    TSimulation(const TSetup& Setup, std::uint64_t Seed)
        : FSetup(Setup), FRatios(TrueRatios(Setup.Catalogue)), FRandom(Seed), FSeed(Seed) {
        FResult.Baseline = 0;
        FResult.Frequency = 1000000000;
        FResult.Seed = Seed;
        for (std::size_t e = 0; e < FRatios.size(); ++e) {
            TComparisonEntry entry;
            entry.Name = std::to_string(e);
            FResult.Entries.push_back(entry);
        }
        for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
            // The passes of a short repeat of the baseline, as the calibration would find them.
            const double perPass = SubBenchmarkCalls(sub, 1) * BaselineNs[sub - 1] * 1e-9;
            FResult.PassesPerRepeat[sub - 1] =
                static_cast<std::uint32_t>(std::max(1.0, Setup.RepeatSeconds / perPass));
            FResult.CallsPerRepeat[sub - 1] =
                SubBenchmarkCalls(sub, FResult.PassesPerRepeat[sub - 1]);
        }
    }

    void Run(int RunNumber) {
        const std::size_t count = FRatios.size();
        TStoppingRule rule;
        rule.PrecisionPercent = FSetup.Precision;
        rule.MaxSeconds = FSetup.MaxSeconds;
        // Per entry: active before the latest look, precise at it, and how it stopped.
        std::vector<bool> wasActive(count, true), precise(count, false);
        std::vector<const char*> state(count, "unsettled");
        const auto noteStops = [&](const std::vector<bool>& Active) {
            for (std::size_t e = 1; e < count; ++e)
                if (wasActive[e] && !Active[e])
                    state[e] = precise[e] ? "precision" : "rank";
            wasActive = Active;
        };
        const auto stage = [&](const std::vector<bool>& Active) {
            noteStops(Active);
            Stage(Active);
        };
        const auto look = [&] {
            EvaluateComparison(FResult, FSetup.Resamples, FSeed, LookConfidence);
            std::vector<TLookedInterval> bench;
            for (const TBenchOutcome& b : FResult.Bench) {
                bench.push_back(TLookedInterval{b.Ratio, b.Paired || b.Entry == 0});
                precise[static_cast<std::size_t>(b.Entry)] =
                    PreciseEnough(b.Ratio, FSetup.Precision);
            }
            return bench;
        };
        TStagedRun run;
        if (FSetup.FixedStages > 0) {
            run.Unsettled.assign(count, false);
            for (int k = 0; k < FSetup.FixedStages; ++k)
                Stage(std::vector<bool>(count, true));
            state.assign(count, "fixed");
        } else {
            run = RunUntilSettled(static_cast<int>(count), 0, rule, stage, look,
                                  [&] { return FSeconds; });
        }
        std::vector<bool> after(count, false);
        for (std::size_t e = 1; e < count; ++e)
            after[e] = run.Unsettled[e];
        if (FSetup.FixedStages == 0)
            noteStops(after);
        FResult.Unsettled = run.Unsettled;
        EvaluateComparison(FResult, FSetup.Resamples, FSeed);
        for (std::size_t e = 1; e < count; ++e) {
            const TRatioInterval& r = FResult.Bench[e].Ratio;
            const double truth = FRatios[e];
            const bool covered = r.Low <= truth && truth <= r.High;
            std::printf("entry %d E%zu %.4f %.5f %.5f %.5f %d %s %.3f\n", RunNumber, e, truth,
                        r.Ratio, r.Low, r.High, covered ? 1 : 0,
                        run.Unsettled[e] ? "unsettled" : state[e],
                        (r.High - r.Low) / 2 / r.Ratio * 100);
        }
        std::printf("run %d %d %d %.1f\n", RunNumber, run.Looks, FResult.Workers, FSeconds);
    }

private:
    double LogNormal(double Sd) {
        return std::exp(std::normal_distribution<double>(0, Sd)(FRandom));
    }
    bool Chance(double P) { return std::uniform_real_distribution<double>(0, 1)(FRandom) < P; }

    // One stage: Stage * Batch fresh workers, each taking a whole deal's rounds (at least
    // StageRounds) of each sub-benchmark over the active entries, as RunComparison's stages do.
    void Stage(const std::vector<bool>& Active) {
        ++FStage;
        std::vector<int> entries;
        for (std::size_t e = 0; e < Active.size(); ++e)
            if (Active[e])
                entries.push_back(static_cast<int>(e));
        const int workers = FStage * FSetup.Batch;
        TRoundPlan probe(static_cast<int>(entries.size()), 0, 3, 1);
        const int rounds = std::max(StageRounds, probe.RoundsPerCycle());
        const int perRound = std::min<int>(4, static_cast<int>(entries.size()));
        for (int w = 0; w < workers; ++w) {
            const int worker = FResult.Workers++;
            std::vector<double> placement;
            for (std::size_t k = 0; k < entries.size(); ++k)
                placement.push_back(LogNormal(FSetup.Model.Placement));
            for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
                TRoundPlan plan(static_cast<int>(entries.size()), 0, 3,
                                FSeed * 1000003 + static_cast<std::uint64_t>(worker * 3 + sub));
                for (int round = 0; round < rounds; ++round) {
                    const double drift = LogNormal(FSetup.Model.Drift);
                    const std::vector<int>& order = plan.NextRound();
                    for (int position = 0; position < static_cast<int>(order.size()); ++position) {
                        const int k = order[static_cast<std::size_t>(position)];
                        const int entry = entries[static_cast<std::size_t>(k)];
                        double ns = BaselineNs[sub - 1] * FRatios[static_cast<std::size_t>(entry)] *
                                    placement[static_cast<std::size_t>(k)] * drift *
                                    LogNormal(FSetup.Model.Noise);
                        const bool disturbed = Chance(FSetup.Model.DisturbedShare);
                        if (disturbed)
                            ns *= 1 + std::exponential_distribution<double>(2)(FRandom);
                        else if (Chance(FSetup.Model.SlowShare))
                            ns *= 1.5;
                        const auto ticks = static_cast<std::int64_t>(
                            std::llround(ns * FResult.CallsPerRepeat[sub - 1]));
                        FResult.Turns[sub - 1].push_back(
                            TComparisonTurn{worker, round, position, entry, ticks, disturbed});
                    }
                }
            }
        }
        FSeconds += static_cast<double>(workers) / FSetup.Batch * rounds * perRound *
                    ComparisonSubBenchmarks * FSetup.RepeatSeconds;
    }

private:
    TSetup FSetup;
    std::vector<double> FRatios;
    std::mt19937_64 FRandom;
    std::uint64_t FSeed;
    TComparisonResult FResult;
    int FStage = 0;
    double FSeconds = 0;
};

double Number(const char* Text) {
    char* end = nullptr;
    const double value = std::strtod(Text, &end);
    if (end == Text || *end != '\0') {
        std::fprintf(stderr, "coverage_sim: not a number: %s\n", Text);
        std::exit(2);
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    TSetup setup;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--catalogue")
            setup.Catalogue = true;
        else if (a == "--runs" && value)
            setup.Runs = static_cast<int>(Number(argv[++i]));
        else if (a == "--seed" && value)
            setup.Seed = static_cast<std::uint64_t>(Number(argv[++i]));
        else if (a == "--precision" && value)
            setup.Precision = Number(argv[++i]);
        else if (a == "--placement" && value)
            setup.Model.Placement = Number(argv[++i]);
        else if (a == "--drift" && value)
            setup.Model.Drift = Number(argv[++i]);
        else if (a == "--noise" && value)
            setup.Model.Noise = Number(argv[++i]);
        else if (a == "--disturbed" && value)
            setup.Model.DisturbedShare = Number(argv[++i]);
        else if (a == "--batch" && value)
            setup.Batch = static_cast<int>(Number(argv[++i]));
        else if (a == "--resamples" && value)
            setup.Resamples = static_cast<int>(Number(argv[++i]));
        else if (a == "--fixed" && value)
            setup.FixedStages = static_cast<int>(Number(argv[++i]));
        else if (a == "--max-seconds" && value)
            setup.MaxSeconds = Number(argv[++i]);
        else {
            std::fprintf(stderr, "coverage_sim: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    CreateBenchmarkData();
    for (int run = 0; run < setup.Runs; ++run) {
        TSimulation simulation(setup, setup.Seed * 7777 + static_cast<std::uint64_t>(run));
        simulation.Run(static_cast<int>(setup.Seed) * 1000000 + run);
        std::fflush(stdout);
    }
    ReleaseBenchmarkData();
    return 0;
}
