// The subcommands of meridian_cli and what they share: the common options, the exit codes and
// the list every subcommand is registered in (Subcommands.cpp; one entry adds a subcommand).
#pragma once

#include "cli/CliReport.h"
#include "workers/WorkerStart.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// CLI11's header is costly to compile (every file that includes it builds its validator objects),
// so it is included only where options are declared or parsed.
namespace CLI {
class App;
}

namespace cli {

enum TExitCode {
    ecPassed = 0,      // every entry passed
    ecEntryFailed = 1, // an entry failed its validation, contract or measurement
    ecUsage = 2,       // wrong usage; the message names the wrong argument
    ecIncomplete = 3   // the run could not complete, for example its output could not be written
};

// Wrong usage found after the command line was parsed (a filter that is no regular expression,
// an own routine that cannot be loaded): exit code 2.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCommonOptions {
    std::string Filter;                  // ECMAScript regular expression searched in the names
    std::vector<std::string> Candidates; // FILE.so[:SYMBOL][=NAME], in order
    std::string Format = "text";
    std::string Out;          // empty or "-": standard output
    bool ResultFiles = false; // also append the block to this machine's result file
    bool Progress = false;    // progress on standard error also when it is no terminal
    bool NoSandbox = false;   // own routines' workers unconfined (RoutineSandbox.h)
};

// Reports entry k of n on standard error: its name, the time elapsed and the time remaining
// estimated from the entries done so far.
class TProgress;

struct TRun {
    const TCommonOptions& Options;
    std::vector<int> Entries; // indexes over the catalogue and the own routines
    TProgress& Progress;
    TCliReport Report;
    // Called by a subcommand whose entries finish one after another (Streams) when an entry's
    // lines and records are complete: they are written out at once.
    std::function<void()> EntryDone = [] {};
    // Set when the run could not reach a verdict on every entry: its summary. Such a run
    // appends no block to a result file and ends with ecIncomplete.
    std::string Incomplete;
};

struct TSubcommand {
    const char* Name;
    const char* Description;
    // The pattern of the result file --result-files appends to and the run kind of its header
    // ("validation", "benchmark"); null when the subcommand writes no result file.
    const char* const* ResultFilePattern;
    const char* RunKind;
    // Options of this subcommand alone, beside the common ones; may be null.
    void (*AddOptions)(CLI::App& Subcommand);
    // Fills Run.Report for Run.Entries; returns true when every entry passed.
    bool (*Execute)(TRun& Run);
    // Whether the entries finish one after another and each one's lines are written as it
    // finishes (calling Run.EntryDone); otherwise the output is written at the end, and an
    // interrupted run writes none.
    bool Streams = false;
    // Checks of the subcommand's options that need the parsed command line, run before any
    // output is set up or any entry runs; raises EUsageError. May be null.
    void (*Check)(const TCommonOptions& Options) = nullptr;
};

const std::vector<TSubcommand>& Subcommands();

// The jobs a worker of this program can do (WorkerStart.h) for an own routine: its validation,
// its contract check and its measurement, as the core's layers name them.
const TWorkerJobs& CliWorkerJobs();

// The subcommands in Subcommands.cpp's list.
extern const TSubcommand ListSubcommand;
extern const TSubcommand ValidateSubcommand;
extern const TSubcommand ContractSubcommand;
extern const TSubcommand BenchmarkSubcommand;
extern const TSubcommand CompareSubcommand;
extern const TSubcommand RankSubcommand;

} // namespace cli
