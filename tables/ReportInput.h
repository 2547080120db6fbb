// The inputs of the report: result files and the command-line program's JSON, each turned into
// the results of one machine (one run) per block.
#pragma once

#include "results/ResultFileReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace report {

// One entry of a ranking or comparison (`rank` / `compare` JSON): its Bench against the run's
// baseline with the 95 % interval, or the reason it was not measured.
struct TRankedEntry {
    std::string Name;
    char Alignment = '?';
    bool Failed = false;     // failed validation, the contract pass or the measurement
    std::string Message;     // why, when Failed
    std::string FailingTest; // "Validate16" or the contract check's name, when known
    std::optional<std::uint64_t> Score;
    double Ratio = 0, Low = 0, High = 0;     // Bench relative to Baseline, with its interval
    std::string Verdict;                     // "same", "faster", "slower", "unclear"
    int Rank = 0, RankLow = 0, RankHigh = 0; // 0 where the input gives none (compare)
    std::string Baseline;
    std::string Placement; // "copied" or "in place"
};

struct TMachineResults {
    std::string FileName;
    int Line = 0; // the block's first line in a result file; 0 for JSON
    TResultKind Kind = rkBenchmark;
    std::string CpuTag;
    std::string HostName;   // JSON only
    std::string CodeTarget; // JSON's code_target; for result files the tag's leading target name
    std::string CPU;
    std::string CPUDetails;
    std::string OS;
    std::string When;
    std::string Command;           // "rank" or "compare" (JSON context.meridian_command), else ""
    std::string ProgramVersion;    // JSON context.version, else ""
    int FormatVersion = 0;         // JSON context.format_version, 0 where not given
    std::optional<bool> Validated; // a ranking's validation gate: false with --no-validate
    std::vector<TBenchmarkLine> Benchmarks; // as read, in the pane's order
    // As read; for benchmark JSON the verdicts of its validation gate (own routines).
    std::vector<TValidationLine> Validations;
    std::vector<TRankedEntry> Ranked; // rank and compare: per entry Bench or failure
};

// The deepest nesting of arrays and objects a JSON input may have; deeper files are left out
// with a warning (the command-line program's JSON needs four levels).
constexpr int MaxJsonDepth = 64;

// Reads FileName: JSON when its first character other than white space is "{", else a result
// file, read line by line so that only one block is held at a time. By default only the last
// complete block of a result file is taken; with AllBlocks every complete block, each as a run of
// its own. Whatever cannot be read is named in Warnings and left out: per file at most one
// warning for the rows or lines it cannot use, with their count. A file too large for the
// memory left costs only itself (a warning, no runs). Failed is set when the file could not be
// read or gave no result.
std::vector<TMachineResults> ReadReportInput(const std::string& FileName, bool AllBlocks,
                                             std::vector<TReadWarning>& Warnings, bool& Failed);

// The same for JSON text already read (FileName names it in warnings).
std::vector<TMachineResults> ReadCommandLineJson(const std::string& FileName,
                                                 const std::string& Text,
                                                 std::vector<TReadWarning>& Warnings);

// The same for a result file's bytes; line numbers count from the first byte.
std::vector<TMachineResults> ReadResultText(const std::string& FileName, const std::string& Bytes,
                                            bool AllBlocks, std::vector<TReadWarning>& Warnings);

// The code target a CPU tag starts with ("Blended_SSE2" of "Blended_SSE2_AMD_F25_M17"), or ""
// when it starts with none of the known targets.
std::string CodeTargetOfTag(const std::string& CpuTag);

} // namespace report
