// benchmark: the three sub-benchmarks per entry, as the benchmark file's lines; JSON in Google
// Benchmark's format, one run per entry, sub-benchmark and repetition, and with --repetitions
// the aggregates Google Benchmark writes (mean, median, standard deviation, coefficient of
// variation) so that its comparison tool can run its U test.
#include "bench/BenchmarkData.h"
#include "bench/BenchmarkMeasurement.h"
#include "bench/MeasuringJob.h"
#include "bench/SubBenchmarkWorkloads.h"
#include "bench/SubBenchmarks.h"
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "cli/BenchmarkStatistics.h"
#include "cli/CliCommand.h"
#include "cli/EntrySelection.h"
#include "cli/OptionValues.h"
#include "cli/OwnRoutineGate.h"
#include "cli/Progress.h"
#include "results/ReportLineShapes.h"
#include "results/ResultTexts.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>

namespace cli {

namespace {

unsigned Repetitions = 1;
bool NoValidate = false;

// What the records and lines say of an own routine's validation; catalogue entries are not
// validated by benchmark and say nothing.
constexpr const char* NotValidatedText = "not validated";

benchjson::TBenchmarkRow RunRecord(int Index, int Family, int Sub, const char* Type) {
    const std::string name = EntryName(Index) + "/Sub" + std::to_string(Sub);
    benchjson::TBenchmarkRow row;
    row.Name = name;
    row.FamilyIndex = static_cast<std::uint64_t>(Family);
    row.PerFamilyInstanceIndex = static_cast<std::uint64_t>(Sub - 1);
    row.RunName = name;
    row.RunType = Type;
    row.Repetitions = Repetitions;
    row.Threads = 1;
    return row;
}

// An own routine's repetitions, measured in a worker (MeasuringJob.h); a failed one with the
// reason when its code ended or stalled the worker.
// Its figures stand only when the parent finds every timed repeat copying the content it chose
// for it (CheckedRepeats.h).
std::vector<TRepetition> MeasureOwnRoutine(int Index) {
    TMeasuringRequest request;
    request.Runs = NoOfRuns();
    request.Repetitions = Repetitions;
    request.Times = true;
    TMeasuredInWorker measured = MeasureInWorker(Index, request);
    if (measured.Completed && !measured.Answer.Runs.empty())
        return std::move(measured.Answer.Runs);
    return {TRepetition{TBenchmarkResult{true, 0, FailedScore, FailedScore, FailedScore,
                                         measured.Completed ? "unreadable answer from its worker"
                                                            : measured.Failure}}};
}

std::uint32_t Score(const TBenchmarkResult& Result, int Sub) {
    return Sub == 1 ? Result.Sub1 : Sub == 2 ? Result.Sub2 : Result.Sub3;
}

void AddRecords(TCliReport& Report, int Index, int Family, const std::vector<TRepetition>& Runs,
                const std::string& Validation) {
    const char alignment = EntryAlignmentDigit(Index);
    const TBenchmarkResult& last = Runs.back().Result;
    std::vector<benchjson::TBenchmarkRow> rows;
    for (int sub = 1; sub <= 3; ++sub) {
        if (last.Failed) {
            benchjson::TBenchmarkRow run = RunRecord(Index, Family, sub, "iteration");
            run.RepetitionIndex = Runs.size() - 1;
            run.ErrorOccurred = true;
            run.ErrorMessage = last.Message;
            run.Score = FailedScore;
            run.Alignment = alignment;
            rows.push_back(run);
            continue;
        }
        std::vector<double> times;
        std::vector<std::uint32_t> scores;
        for (std::size_t r = 0; r < Runs.size(); ++r) {
            benchjson::TBenchmarkRow run = RunRecord(Index, Family, sub, "iteration");
            run.RepetitionIndex = r;
            run.Iterations = CallsPerRepeat(sub, NoOfRuns());
            run.RealTime = Runs[r].Nanoseconds[sub - 1];
            run.CpuTime = Runs[r].Nanoseconds[sub - 1];
            run.TimeUnit = "ns";
            run.Score = Score(Runs[r].Result, sub);
            run.Alignment = alignment;
            rows.push_back(run);
            times.push_back(Runs[r].Nanoseconds[sub - 1]);
            scores.push_back(Score(Runs[r].Result, sub));
        }
        if (Runs.size() < 2)
            continue; // as Google Benchmark: aggregates only over repetitions
        const TSampleSummary summary = SummariseSample(times);
        const struct {
            const char* Name;
            const char* Unit;
            double Value;
        } aggregates[] = {{"mean", "time", summary.Mean},
                          {"median", "time", summary.Median},
                          {"stddev", "time", summary.StandardDeviation},
                          {"cv", "percentage", summary.CoefficientOfVariation}};
        for (const auto& a : aggregates) {
            benchjson::TBenchmarkRow run = RunRecord(Index, Family, sub, "aggregate");
            run.Name = *run.RunName + "_" + a.Name;
            run.AggregateName = a.Name;
            run.AggregateUnit = a.Unit;
            run.Iterations = Runs.size();
            run.RealTime = a.Value;
            run.CpuTime = a.Value;
            run.TimeUnit = "ns";
            if (std::string(a.Name) == "median")
                run.Score = MedianScore(scores);
            run.Alignment = alignment;
            rows.push_back(run);
        }
    }
    for (benchjson::TBenchmarkRow& row : rows) {
        if (!Validation.empty())
            row.Validation = Validation;
        Report.Records.push_back(benchjson::RowJson(row, benchjson::TKeyOrder::GoogleBenchmark));
    }
}

// The entry's line: the scores (with repetitions their medians, Bench the median of the sums)
// and, with repetitions, the spread of the sums; a failure's reason as a last field.
std::string TextLine(int Index, const std::vector<TRepetition>& Runs) {
    const char digit = EntryAlignmentDigit(Index);
    const TBenchmarkResult& last = Runs.back().Result;
    if (last.Failed)
        return FormatBenchmarkLine(EntryName(Index), digit, last) + '\t' + LineField(last.Message);
    if (Runs.size() == 1)
        return FormatBenchmarkLine(EntryName(Index), digit, last);
    std::vector<std::uint32_t> sub1, sub2, sub3, bench;
    for (const TRepetition& r : Runs) {
        sub1.push_back(r.Result.Sub1);
        sub2.push_back(r.Result.Sub2);
        sub3.push_back(r.Result.Sub3);
        bench.push_back(r.Result.Bench);
    }
    TBenchmarkResult medians{false, MedianScore(sub1), MedianScore(sub2), MedianScore(sub3),
                             MedianScore(bench)};
    return FormatBenchmarkLine(EntryName(Index), digit, medians) + "\tspread " + SpreadText(bench) +
           "%";
}

// The benchmark file compares full single measurements only; others would mix in.
void CheckBenchmark(const TCommonOptions& Options) {
    if (Options.ResultFiles && NoOfRuns() != NOOFRUNS)
        throw EUsageError("--runs: the benchmark file takes full measurements only (" +
                          std::to_string(NOOFRUNS) + " runs); leave out --runs or --result-files");
    if (Options.ResultFiles && Repetitions != 1)
        throw EUsageError("--repetitions: the benchmark file takes one measurement per entry; "
                          "leave out --repetitions or --result-files");
}

bool ExecuteBenchmark(TRun& Run) {
    Run.Report.Array = benchjson::TRowArray::Benchmarks;
    Run.Report.CsvColumns = benchjson::BenchmarkCsvColumns();
    Run.Report.Context.Validated = !NoValidate;
    // Own routines are validated before anything is measured; one that fails is listed Failed
    // with its reason and is not measured.
    std::map<int, TGateVerdict> gate;
    if (!NoValidate) {
        gate = GateOwnRoutines(Run, Run.Entries);
        Run.Progress.Start(static_cast<int>(Run.Entries.size()));
    }
    TBenchmarkDataScope data;
    TRepeatRecorder recorder;
    return ForEachEntry(Run, [&](int Index, int Number) {
        // Every repetition of this entry before the next entry, so its line comes at once. An
        // own routine's code runs only in a worker.
        std::vector<TRepetition> runs;
        std::string validation;
        if (EntryAt(Index).IsOwn()) {
            const auto verdict = gate.find(Index);
            if (NoValidate) {
                validation = NotValidatedText;
                runs = MeasureOwnRoutine(Index);
            } else if (verdict != gate.end() && !verdict->second.Passed) {
                validation = FailedText;
                runs.push_back(TRepetition{TBenchmarkResult{true, 0, FailedScore, FailedScore,
                                                            FailedScore, verdict->second.Reason}});
            } else {
                validation = PassedText;
                runs = MeasureOwnRoutine(Index);
            }
        } else {
            SelectEntry(Index);
            runs = MeasureRepetitions(Repetitions, &recorder);
        }
        Run.Report.TextLines.push_back(TextLine(Index, runs));
        if (validation == NotValidatedText)
            Run.Report.TextLines.back() += std::string("\t") + NotValidatedText;
        if (runs.back().Result.Failed)
            Run.Report.ResultFileLines.push_back(FormatBenchmarkLine(
                EntryName(Index), EntryAlignmentDigit(Index), runs.back().Result));
        else
            Run.Report.ResultFileLines.push_back(Run.Report.TextLines.back());
        AddRecords(Run.Report, Index, Number - 1, runs, validation);
        return !runs.back().Result.Failed;
    });
}

} // namespace

namespace {

void AddBenchmarkOptions(CLI::App& Subcommand) {
    Subcommand
        .add_option_function<std::uint32_t>(
            "--runs", [](std::uint32_t Runs) { SetNoOfRuns(Runs); },
            "Passes over the data in one timed repeat (75000; fewer for a quick look, and the "
            "scores then shrink with them)")
        ->option_text("N")
        ->check(WholeNumber(1, 1000000));
    Subcommand
        .add_option("--repetitions", Repetitions,
                    "Measurements of each entry, all of them before the next entry (default 1); "
                    "from 2 on, the line gives the medians (Bench the median of the sums) and "
                    "the spread of the sums, and json adds Google Benchmark's _mean, _median, "
                    "_stddev and _cv aggregates; not with --result-files")
        ->option_text("N")
        ->check(WholeNumber(1, 10000));
    Subcommand.add_flag("--no-validate", NoValidate,
                        "Measure own routines without validating them first; their lines then "
                        "end in \"not validated\", json and csv say so in validation, and json's "
                        "context has validated false");
}

} // namespace

const TSubcommand BenchmarkSubcommand = {
    .Name = "benchmark",
    .Description =
        "The three sub-benchmarks per entry (scores Sub1, Sub2, Sub3 and their sum Bench; lower is "
        "better); json is Google Benchmark's format. Own routines are validated first (the "
        "suite and the contract check, in workers, as rank does): one that fails is listed "
        "Failed with its reason and not measured",
    .ResultFilePattern = &BenchmarkFilePattern,
    .RunKind = "benchmark",
    .AddOptions = AddBenchmarkOptions,
    .Execute = ExecuteBenchmark,
    .Streams = true,
    .Check = CheckBenchmark,
};

} // namespace cli
