// contract: the whole routine contract per entry, stricter than the suite; "OK" or the first
// violation with its circumstances.
#include "candidates/Entry.h"
#include "candidates/OwnRoutines.h"
#include "cli/CliCommand.h"
#include "cli/EntrySelection.h"
#include "validation/ContractCheck.h"
#include "validation/ContractWorker.h"

namespace cli {

namespace {

// Fills the report one entry at a time: the CSV columns first, then a text line and a record per
// entry through AddVerdict. The result is true only when every selected entry kept the contract,
// and a violation does not stop the entries after it.
bool ExecuteContract(TRun& Run) {
    // A sample row: the fields set here, the verdict and the failing check, decide the CSV
    // columns.
    benchjson::TEntryRow shape;
    shape.Verdict = "";
    shape.Failing = benchjson::TEntryRow::TFailing::Check;
    Run.Report.CsvColumns = benchjson::EntryCsvColumns(shape);
    return ForEachEntry(Run, [&](int Index, int) {
        const TEntry entry = EntryAt(Index);
        const TContractViolation violation = entry.IsOwn()
                                                 ? ContractViolationInWorker(Index)
                                                 : FirstContractViolation(entry.Routine());
        // An empty message is the only sign of a kept contract; Check alone does not decide it.
        const bool kept = violation.Message.empty();
        benchjson::TEntryRow failing;
        failing.Failing = benchjson::TEntryRow::TFailing::Check;
        failing.FailingCheck = violation.Check;
        // The text line takes the message with tabs and line breaks blanked, so that it stays one
        // field; the record takes it unchanged.
        AddVerdict(Run.Report, Index, kept, kept ? "OK" : LineField(violation.Message),
                   kept ? "OK" : "Failed", failing, violation.Message);
        return kept;
    });
}

} // namespace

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
