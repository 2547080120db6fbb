// The JSON documents of the command-line program as typed values: the "context" block and the
// rows of the "benchmarks" array in Google Benchmark's format (the fields its JSON reporter
// writes, and Meridian's own: score, ratio and interval, verdict, ranks, placement, validation),
// and the rows of the entries of list, validate and contract.
//
// A field that a row does not carry is empty (std::nullopt): one row type holds every kind the
// documents have, as Google Benchmark's own run record does, and which fields a kind sets is
// its writer's business (bench/ComparisonOutput, bench/Ranking, cli/BenchmarkCommand):
//   - an iteration: a timed repeat (run_type "iteration", repetition_index, iterations,
//     real_time, cpu_time, time_unit);
//   - an aggregate ("<run>_mean", "_median", "_stddev", "_cv": run_type "aggregate",
//     aggregate_name, aggregate_unit), with the comparison's score, ratio, interval, verdict;
//   - an entry's Bench row ("<entry>/Bench_median"), a ranking's with rank, rank_low, rank_high;
//   - a failed row (error_occurred, error_message, failing_test or failing_check).
// BenchmarkJsonWriter.h writes them, BenchmarkJsonReader.h reads them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace benchjson {

struct TBenchmarkRow {
    std::optional<std::string> Name;
    std::optional<std::uint64_t> FamilyIndex;
    std::optional<std::uint64_t> PerFamilyInstanceIndex;
    std::optional<std::string> RunName;
    std::optional<std::string> RunType; // "iteration" or "aggregate"
    std::optional<std::uint64_t> Repetitions;
    std::optional<std::uint64_t> Threads;
    std::optional<std::uint64_t> RepetitionIndex;
    std::optional<std::string> AggregateName; // "mean", "median", "stddev", "cv"
    std::optional<std::string> AggregateUnit; // "time", "percentage"
    std::optional<bool> ErrorOccurred;
    std::optional<std::string> ErrorMessage;
    std::optional<std::uint64_t> Iterations;
    std::optional<double> RealTime;
    std::optional<double> CpuTime;
    std::optional<std::string> TimeUnit;
    std::optional<std::uint64_t> Score;
    std::optional<char> Alignment; // the entry's alignment digit; '?' read from a digit it is not
    std::optional<std::string> Validation; // "Passed", "Failed", "not validated"
    std::optional<double> Ratio;
    std::optional<double> RatioLow;
    std::optional<double> RatioHigh;
    std::optional<std::string> Verdict;
    std::optional<std::string> Baseline;
    std::optional<std::string> Placement; // "copied", "in place"
    std::optional<std::uint64_t> Rank;
    std::optional<std::uint64_t> RankLow;
    std::optional<std::uint64_t> RankHigh;
    std::optional<std::uint64_t> FailingTest; // 1 .. 17: the suite's test
    std::optional<std::string> FailingCheck;  // the contract's check, or the step that failed

    bool operator==(const TBenchmarkRow&) const = default;
};

// One row of the "entries" array of list, validate and contract: the entry, then what list
// says of it (code_length, family) or a verdict. A verdict carries the failing test (validate)
// or check (contract) and the message, each null when there is none.
struct TEntryRow {
    std::optional<std::uint64_t> Index;
    std::optional<std::string> Name;
    std::optional<char> Alignment;
    std::optional<std::uint64_t> CodeLength;
    std::optional<std::string> Family;
    std::optional<std::string> Verdict; // "Passed", "Failed", "not judged"; contract "OK"
    enum class TFailing { Test, Check } Failing = TFailing::Test; // which of the two it names
    std::optional<std::uint64_t> FailingTest;
    std::optional<std::string> FailingCheck;
    std::optional<std::string> Message;

    bool operator==(const TEntryRow&) const = default;
};

struct TJsonCache {
    std::string Type; // "Data", "Instruction", "Unified"
    std::uint64_t Level = 0;
    std::uint64_t Size = 0; // bytes
    std::uint64_t NumSharing = 0;

    bool operator==(const TJsonCache&) const = default;
};

// A note of a comparison or ranking: its code ("noisy", "busy", "unsettled", "in_place"), the
// sub-benchmark it concerns (0 for the whole run) and its text.
struct TJsonWarning {
    std::string Code;
    std::uint64_t Sub = 0;
    std::string Text;

    bool operator==(const TJsonWarning&) const = default;
};

// What a comparison or ranking adds about how it measured.
struct TJsonMeasuring {
    std::uint64_t Seed = 0;
    // A run to a precision: the precision asked (percent), its cap in seconds and the looks it
    // took; all three empty (null) for a fixed budget.
    std::optional<double> Precision;
    std::optional<double> MaxTime;
    std::optional<std::uint64_t> Looks;
    std::vector<double> LoadAverage; // the system's 1, 5 and 15 minute load averages

    bool operator==(const TJsonMeasuring&) const = default;
};

struct TJsonContext {
    // The machine, as Google Benchmark describes it.
    std::string Date; // ISO 8601 local time with the offset from UTC
    std::string HostName;
    std::string Executable;
    std::uint64_t NumCpus = 0;
    std::int64_t MhzPerCpu = 0;
    bool CpuScalingEnabled = false;
    std::vector<TJsonCache> Caches;
    std::string LibraryBuildType; // "release", "debug"
    // Meridian's own texts about the machine and the program.
    std::string CpuText;
    std::string CpuDetails;
    std::string CpuTag;
    std::string CodeTarget;
    std::string OsText;
    std::string Version;
    std::string Compiler;
    std::string CompilerSettings;
    // The run.
    std::string MeridianCommand;
    std::optional<int> FormatVersion;
    std::optional<TJsonMeasuring> Measuring;
    std::optional<bool> Validated;
    std::optional<std::vector<TJsonWarning>> Warnings;
    bool Unconfined = false; // own routines ran without their sandbox

    bool operator==(const TJsonContext&) const = default;
};

} // namespace benchjson
