// Measurements behind the comparison's defaults: how steady a ratio is from one process run to
// the next, for the interleaved short repeats and for long repeats taken one entry after another.
//
//   compare_study short [--budget S] [--workers W] [--repeat-ms M] [--seed N] [--in-place]
//                       [--text] NAME...
//       one interleaved comparison of the named entries against the first, run from copies at
//       one random place per worker unless --in-place (with --text first
//       its table as the comparison renders it); per entry other than
//       the first and sub-benchmark one line per ratio estimator:
//       short NAME SubK ESTIMATOR RATIO LOW HIGH VERDICT BASELINE_ROBUST_CV REPEATS
//             DISTURBED
//       then per worker process and sub-benchmark: worker W NAME SubK PAIRED_MEDIAN_RATIO
//             BASELINE_ADDRESS_MODULO_64
//       then per sub-benchmark the baseline's spread: noise SubK POOLED_ROBUST_CV
//             WITHIN_WORKER_ROBUST_CV ROUND_TO_ROUND_SPREAD DISTURBED_SHARE
//   compare_study long NAME...
//       12 full repeats of each entry in turn, fastest of each, per sub-benchmark; per entry
//       other than the first: long NAME SubK RATIO SECONDS (SECONDS = the whole run so far)
#include "bench/BenchmarkData.h"
#include "bench/Comparison.h"
#include "bench/ComparisonOutput.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "bench/SubBenchmarks.h"
#include "bench/TimedRepeat.h"
#include "candidates/Catalogue.h"
#include "platform/PerformanceCounter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TComparisonEntry EntryNamed(const std::string& Name) {
    for (int i = 0; i < CatalogueCount; ++i)
        if (CatalogueEntry(i).Routine != nullptr && Name == CatalogueEntry(i).Name)
            return ComparisonEntryOf(i);
    std::fprintf(stderr, "compare_study: no entry named %s\n", Name.c_str());
    std::exit(2);
}

int Short(int argc, char** argv) {
    TComparisonRequest request;
    bool text = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--budget" && i + 1 < argc)
            request.BudgetSeconds = std::atof(argv[++i]);
        else if (a == "--workers" && i + 1 < argc)
            request.Workers = std::atoi(argv[++i]);
        else if (a == "--repeat-ms" && i + 1 < argc)
            request.RepeatMilliseconds = std::atof(argv[++i]);
        else if (a == "--in-place")
            request.PlaceCode = false;
        else if (a == "--text")
            text = true;
        else if (a == "--seed" && i + 1 < argc)
            request.Seed = std::strtoull(argv[++i], nullptr, 10);
        else
            request.Entries.push_back(EntryNamed(a));
    }
    TComparisonResult result = RunComparison(request);
    if (text)
        std::fputs(ComparisonText(result).c_str(), stdout);
    const TRatioEstimator estimators[] = {
        TRatioEstimator::PairedMedian, TRatioEstimator::MedianRatio, TRatioEstimator::MinimumRatio,
        TRatioEstimator::WorkerMedian};
    for (TRatioEstimator estimator : estimators) {
        result.Estimator = estimator;
        EvaluateComparison(result, request.Resamples, request.Seed);
        for (std::size_t e = 1; e < result.Entries.size(); ++e)
            for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
                const TEntryOutcome& o = result.Outcome(static_cast<int>(e), sub);
                std::printf("short %s Sub%d %s %.5f %.5f %.5f %s %.4f %zu %zu\n",
                            result.Entries[e].Name.c_str(), sub, RatioEstimatorName(estimator),
                            o.Ratio.Ratio, o.Ratio.Low, o.Ratio.High, VerdictName(o.Verdict),
                            result.Outcome(0, sub).Summary.RobustCv, o.Times.size(), o.Disturbed);
            }
    }
    // The ratio within each worker process alone, to show how far processes differ.
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        std::vector<TComparisonTurn> turns = result.Turns[sub - 1];
        for (int w = 0; w < result.Workers; ++w) {
            TComparisonResult one = result;
            for (auto& t : one.Turns)
                t.clear();
            for (const TComparisonTurn& t : turns)
                if (t.Worker == w)
                    one.Turns[sub - 1].push_back(t);
            one.Estimator = TRatioEstimator::PairedMedian;
            EvaluateComparison(one, 0, 1);
            for (std::size_t e = 1; e < one.Entries.size(); ++e)
                std::printf("worker %d %s Sub%d %.5f %u\n", w, one.Entries[e].Name.c_str(), sub,
                            one.Outcome(static_cast<int>(e), sub).Ratio.Ratio,
                            result.Placements[std::size_t(w)][0] % 64);
        }
    }
    // How noisy the machine was, by several gauges of the baseline's repeats: pooled over all
    // workers, within each worker (the comparison's own WorkerSpread), between consecutive
    // repeats of a worker, and the share of turns the scheduler disturbed.
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        std::vector<std::vector<double>> byWorker(static_cast<std::size_t>(result.Workers));
        for (const TComparisonTurn& t : result.Turns[sub - 1])
            if (t.Entry == result.Baseline && !t.Disturbed)
                byWorker[static_cast<std::size_t>(t.Worker)].push_back(double(t.Ticks));
        std::vector<double> steps;
        for (const std::vector<double>& times : byWorker)
            for (std::size_t i = 1; i < times.size(); ++i)
                steps.push_back(std::log(times[i] / times[i - 1]));
        // The robust sd of a step, over sqrt 2: the spread of one repeat against its neighbour.
        const double stepSpread =
            steps.empty() ? 0 : 1.4826 * Summarise(steps).Mad / std::sqrt(2.0);
        const TEntryOutcome& baseline = result.Outcome(result.Baseline, sub);
        std::printf("noise Sub%d %.4f %.4f %.4f %.4f\n", sub, baseline.Summary.RobustCv,
                    baseline.WorkerSpread, stepSpread, result.DisturbedShare[sub - 1]);
    }
    std::printf("elapsed %.2f passes %u %u %u\n", result.ElapsedSeconds, result.PassesPerRepeat[0],
                result.PassesPerRepeat[1], result.PassesPerRepeat[2]);
    return 0;
}

int Long(int argc, char** argv) {
    std::vector<TComparisonEntry> entries;
    for (int i = 0; i < argc; ++i)
        entries.push_back(EntryNamed(argv[i]));
    const TPerformanceCounter counter = CurrentPerformanceCounter();
    const auto start = std::chrono::steady_clock::now();
    for (int sub = 1; sub <= ComparisonSubBenchmarks; ++sub) {
        std::vector<std::int64_t> fastest;
        for (const TComparisonEntry& e : entries) {
            StrCopyFunction = e.Routine;
            std::int64_t best = INT64_MAX;
            for (std::uint32_t r = 0; r < NOOFREPEATS; ++r) {
                PrepareSubBenchmarkRepeat(sub);
                best = std::min(
                    best, TimedRepeat(counter, [&] { RunSubBenchmarkBody(sub, NoOfRuns()); }));
            }
            fastest.push_back(best);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (std::size_t e = 1; e < entries.size(); ++e)
            std::printf("long %s Sub%d %.5f %.2f\n", entries[e].Name.c_str(), sub,
                        double(fastest[e]) / double(fastest[0]), seconds);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "short") != 0 && std::strcmp(argv[1], "long") != 0)) {
        std::fprintf(stderr, "usage: compare_study short|long [options] NAME NAME...\n");
        return 2;
    }
    CreateBenchmarkData();
    const int rc =
        std::strcmp(argv[1], "short") == 0 ? Short(argc - 2, argv + 2) : Long(argc - 2, argv + 2);
    ReleaseBenchmarkData();
    return rc;
}
