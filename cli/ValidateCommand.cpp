// validate: the suite's verdict per entry, as the validation file's lines; JSON and CSV also
// give the first failing test and its message.
#include "CliCommand.h"
#include "EntrySelection.h"
#include "OwnRoutines.h"
#include "Progress.h"
#include "ResultTexts.h"
#include "SuiteVerdict.h"

namespace {

bool ExecuteValidate(TRun& Run) {
    bool allPassed = true;
    int number = 0;
    for (int index : Run.Entries) {
        Run.Progress.Entry(++number, EntryName(index));
        SelectEntry(index);
        const TSuiteVerdict verdict = ValidateWithReason();
        allPassed &= verdict.Passed;
        const char* text = verdict.Passed ? "Passed" : "Failed";
        AddVerdict(Run.Report, index, verdict.Passed, text, text, verdict.FailedTest,
                   verdict.Message);
    }
    return allPassed;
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
