// validate: the suite's verdict per entry, as the validation file's lines; JSON and CSV also
// give the first failing test and its message. Several entries are validated side by side in
// worker processes of this program (--jobs, MERIDIAN_JOBS; 1 = one after another in process).
#include "candidates/OwnRoutines.h"
#include "cli/CliCommand.h"
#include "cli/EntrySelection.h"
#include "cli/OptionValues.h"
#include "cli/Progress.h"
#include "results/ReportLineShapes.h"
#include "results/ResultTexts.h"
#include "validation/EntryValidation.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

unsigned RequestedJobs = 0; // 0: MERIDIAN_JOBS, else the CPUs of the affinity set

// A malformed MERIDIAN_JOBS is wrong usage, not a value to replace silently.
void CheckValidate(const TCommonOptions&) {
    if (RequestedJobs == 0)
        RequestedJobs = JobsFromEnvironmentOrUsageError();
}

// The text line gives the reason after the verdict; the validation file keeps its three fields.
void AddVerdictOf(TRun& Run, int Index, bool Passed, int FailedTest, const std::string& Message) {
    const char* text = Passed ? "Passed" : "Failed";
    const std::string line = Passed ? text : std::string(text) + '\t' + LineField(Message);
    benchjson::TEntryRow failing;
    failing.FailingTest = static_cast<std::uint64_t>(FailedTest);
    AddVerdict(Run.Report, Index, Passed, line, text, failing, Message);
    Run.Report.ResultFileLines.push_back(
        FormatValidationLine(EntryName(Index), EntryAlignmentDigit(Index), Passed));
}

bool ExecuteValidate(TRun& Run) {
    benchjson::TEntryRow shape;
    shape.Verdict = "";
    Run.Report.CsvColumns = benchjson::EntryCsvColumns(shape);
    const unsigned jobs = ValidationJobs(static_cast<unsigned>(Run.Entries.size()), RequestedJobs);
    TEntryValidationHooks hooks;
    hooks.Progress = [&](int Number, int Index) { Run.Progress.Entry(Number, EntryName(Index)); };
    int failed = 0, notJudged = 0;
    ValidateEntries(
        Run.Entries, jobs,
        [&](const TWorkerVerdict& Verdict) {
            if (Verdict.NotJudged) {
                ++notJudged;
                AddVerdict(Run.Report, Verdict.Index, false, LineField(Verdict.Message),
                           "not judged", benchjson::TEntryRow(), Verdict.Message);
            } else {
                failed += Verdict.Passed ? 0 : 1;
                AddVerdictOf(Run, Verdict.Index, Verdict.Passed, Verdict.FailedTest,
                             Verdict.Message);
            }
            Run.EntryDone();
        },
        hooks);
    if (notJudged > 0) {
        const std::size_t entries = Run.Entries.size();
        Run.Incomplete =
            std::to_string(entries) +
            " entries: " + std::to_string(entries - static_cast<std::size_t>(failed + notJudged)) +
            " Passed, " + std::to_string(failed) + " Failed, " + std::to_string(notJudged) +
            " not judged (run incomplete)";
    }
    return failed == 0 && notJudged == 0;
}

void AddValidateOptions(CLI::App& Subcommand) {
    Subcommand
        .add_option("--jobs", RequestedJobs,
                    "Worker processes that validate entries side by side (default: "
                    "MERIDIAN_JOBS, else one per CPU; 1 validates one entry after another in "
                    "this process, an own routine in a worker of its own)")
        ->option_text("N")
        ->check(WholeNumber(1, MaxJobs));
}

} // namespace

const TSubcommand ValidateSubcommand = {
    .Name = "validate",
    .Description =
        "The validation suite's verdict per entry (Passed or Failed; a failure with its first "
        "failing test and why, also in json and csv as failing_test 1-17 and message)",
    .ResultFilePattern = &ValidationFilePattern,
    .RunKind = "validation",
    .AddOptions = AddValidateOptions,
    .Execute = ExecuteValidate,
    .Streams = true,
    .Check = CheckValidate,
};

} // namespace cli
