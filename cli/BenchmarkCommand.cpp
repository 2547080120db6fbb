// benchmark: the three sub-benchmarks per entry, as the benchmark file's lines; JSON in Google
// Benchmark's format, one run per entry and sub-benchmark.
#include "BenchmarkData.h"
#include "BenchmarkMeasurement.h"
#include "CliCommand.h"
#include "EntrySelection.h"
#include "FastestRepeats.h"
#include "OwnRoutines.h"
#include "ResultTexts.h"
#include "SubBenchmarkWorkloads.h"
#include "SubBenchmarks.h"

#include <stdexcept>

namespace {

// One run of Google Benchmark's JSON per sub-benchmark. Times are nanoseconds per candidate
// call in the fastest repeat, the repeat the score rests on; real and CPU time are the same
// wall-clock figure, since the counter is the only clock the measurement reads.
void AddRecords(TReport& Report, int Index, int Family, const TBenchmarkResult& Result,
                const std::vector<std::int64_t>& Ticks, std::int64_t Frequency) {
    const std::uint32_t scores[] = {Result.Sub1, Result.Sub2, Result.Sub3};
    for (int sub = 1; sub <= 3; ++sub) {
        const std::string name = EntryName(Index) + "/Sub" + std::to_string(sub);
        TJson run{{"name", name},
                  {"family_index", Family},
                  {"per_family_instance_index", sub - 1},
                  {"run_name", name},
                  {"run_type", "iteration"},
                  {"repetitions", 1},
                  {"repetition_index", 0},
                  {"threads", 1}};
        if (Result.Failed) {
            run["error_occurred"] = true;
            run["error_message"] = "Failed";
            run["score"] = 99999;
        } else {
            const std::uint64_t calls = CallsPerRepeat(sub, NoOfRuns());
            const double ns = static_cast<double>(Ticks[sub - 1]) * 1e9 /
                              static_cast<double>(Frequency) / static_cast<double>(calls);
            run["iterations"] = calls;
            run["real_time"] = ns;
            run["cpu_time"] = ns;
            run["time_unit"] = "ns";
            run["score"] = scores[sub - 1];
        }
        run["alignment"] = std::string(1, AlignmentDigit(EntryRoutine(Index)));
        Report.Records.push_back(run);
    }
}

bool ExecuteBenchmark(TRun& Run) {
    Run.Report.ArrayName = "benchmarks";
    // The benchmark file compares full measurements only; shortened ones would mix in.
    if (Run.Options.ResultFiles && NoOfRuns() != NOOFRUNS)
        throw EUsageError("--runs: the benchmark file takes full measurements only (" +
                          std::to_string(NOOFRUNS) + " runs); leave out --runs or --result-files");
    TBenchmarkDataScope data;
    TRepeatRecorder recorder;
    return ForEachEntry(Run, [&](int Index, int Number) {
        SelectEntry(Index);
        recorder.Clear();
        const TBenchmarkResult result = MeasureCurrentCandidate();
        std::vector<std::int64_t> ticks = recorder.FastestTicks();
        if (!result.Failed) {
            // The last three frequency requests are the three sub-benchmarks'.
            if (ticks.size() < 3 || recorder.Frequency() <= 0)
                throw std::logic_error("the sub-benchmarks' repeats were not recorded");
            ticks.erase(ticks.begin(), ticks.end() - 3);
        }
        Run.Report.TextLines.push_back(
            FormatBenchmarkLine(EntryName(Index), AlignmentDigit(EntryRoutine(Index)), result));
        AddRecords(Run.Report, Index, Number - 1, result, ticks, recorder.Frequency());
        return !result.Failed;
    });
}

void AddBenchmarkOptions(CLI::App& Subcommand) {
    Subcommand
        .add_option_function<std::uint32_t>(
            "--runs", [](std::uint32_t Runs) { SetNoOfRuns(Runs); },
            "Passes over the data in one timed repeat (75000; fewer for a quick look, and the "
            "scores then shrink with them)")
        ->check(CLI::Range(1u, 1000000u));
}

} // namespace

const TSubcommand BenchmarkSubcommand = {
    .Name = "benchmark",
    .Description =
        "The three sub-benchmarks per entry (scores Sub1, Sub2, Sub3 and their sum Bench; lower is "
        "better); json is Google Benchmark's format",
    .ResultFilePattern = &BenchmarkFilePattern,
    .RunKind = "benchmark",
    .AddOptions = AddBenchmarkOptions,
    .Execute = ExecuteBenchmark,
};
