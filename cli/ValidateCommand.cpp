// validate: the suite's verdict per entry, as the validation file's lines; JSON and CSV also
// give the first failing test and its message.
#include "CliCommand.h"
#include "EntrySelection.h"
#include "OwnRoutines.h"
#include "ResultTexts.h"
#include "SuiteVerdict.h"

namespace {

bool ExecuteValidate(TRun& Run) {
    return ForEachEntry(Run, [&](int Index, int) {
        SelectEntry(Index);
        const TSuiteVerdict verdict = ValidateWithReason();
        const char* text = verdict.Passed ? "Passed" : "Failed";
        AddVerdict(Run.Report, Index, verdict.Passed, text, text, verdict.FailedTest,
                   verdict.Message);
        return verdict.Passed;
    });
}

} // namespace

const TSubcommand ValidateSubcommand = {
    .Name = "validate",
    .Description =
        "The validation suite's verdict per entry (Passed or Failed); json and csv add the first "
        "failing test (1-17) and its message",
    .ResultFilePattern = &ValidationFilePattern,
    .RunKind = "validation",
    .AddOptions = nullptr,
    .Execute = ExecuteValidate,
};
