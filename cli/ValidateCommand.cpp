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
        Run.Report.TextLines.push_back(EntryLineStart(index) + text);
        TJson record = EntryRecord(index);
        record["verdict"] = text;
        record["first_failing_test"] = verdict.Passed ? TJson() : TJson(verdict.FailedTest);
        record["message"] = verdict.Passed ? TJson() : TJson(verdict.Message);
        Run.Report.Records.push_back(record);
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
