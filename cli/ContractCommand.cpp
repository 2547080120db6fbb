// contract: the whole routine contract per entry, stricter than the suite; "OK" or the first
// violation with its circumstances.
#include "candidates/EntryWorker.h"
#include "candidates/OwnRoutines.h"
#include "cli/CliCommand.h"
#include "cli/EntrySelection.h"
#include "validation/ConfirmationSamples.h"
#include "validation/ContractCheck.h"

namespace cli {

namespace {

// An own routine's check, in a worker (EntryWorker.h): its violation, or what its code did to
// the worker, as the violation. An "OK" stands only when the parent confirms the copies of its
// own sample of the check's cases.
TContractViolation OwnRoutineViolation(int Index) {
    const TEntryJobResult result = RunConfirmedEntryJob(
        ContractJobName, Index, ContractConfirmationSample(ConfirmationRandom()));
    if (!result.Completed)
        return TContractViolation{"process", result.Failure};
    const std::size_t line = result.Answer.find('\n');
    TContractViolation violation{result.Answer.substr(0, line),
                                 line == std::string::npos ? "" : result.Answer.substr(line + 1)};
    if (violation.Message.empty() && !result.Unconfirmed.empty())
        violation = TContractViolation{"confirmation", result.Unconfirmed};
    return violation;
}

bool ExecuteContract(TRun& Run) {
    benchjson::TEntryRow shape;
    shape.Verdict = "";
    shape.Failing = benchjson::TEntryRow::TFailing::Check;
    Run.Report.CsvColumns = benchjson::EntryCsvColumns(shape);
    return ForEachEntry(Run, [&](int Index, int) {
        const TContractViolation violation = IsOwnRoutine(Index)
                                                 ? OwnRoutineViolation(Index)
                                                 : FirstContractViolation(EntryRoutine(Index));
        const bool kept = violation.Message.empty();
        benchjson::TEntryRow failing;
        failing.Failing = benchjson::TEntryRow::TFailing::Check;
        failing.FailingCheck = violation.Check;
        AddVerdict(Run.Report, Index, kept, kept ? "OK" : LineField(violation.Message),
                   kept ? "OK" : "Failed", failing, violation.Message);
        return kept;
    });
}

} // namespace

const char* const ContractJobName = "contract";

std::string ContractJob(int Index, const std::string&) {
    const TContractViolation violation = FirstContractViolation(EntryRoutine(Index));
    return violation.Check + '\n' + violation.Message;
}

const TSubcommand ContractSubcommand = {
    .Name = "contract",
    .Description =
        "The whole routine contract per entry: every length 0-79 at every offset 0-15, then "
        "every length 80-300 and 511, 512, 513, 1023, 1024, 1025, 2047, 2048, 2049, 4095, 4096, "
        "4097 at every source offset with Dest aligned and every dest offset with Source aligned; "
        "at every length strings at no-access pages, Source = Dest + 0..16, pointers both 2 mod "
        "4; after every call the returned pointer, registers, direction flag, x87/MMX state, x87 "
        "control word and MXCSR; OK or the first violation",
    .ResultFilePattern = nullptr,
    .RunKind = nullptr,
    .AddOptions = nullptr,
    .Execute = ExecuteContract,
    .Streams = true,
};

} // namespace cli
