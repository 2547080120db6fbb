// contract: the whole routine contract per entry, stricter than the suite; "OK" or the first
// violation with its circumstances.
#include "CliCommand.h"
#include "ContractCheck.h"
#include "EntrySelection.h"
#include "OwnRoutines.h"

namespace {

bool ExecuteContract(TRun& Run) {
    Run.Report.CsvColumns = {"index", "name", "alignment", "verdict", "failing_check", "message"};
    return ForEachEntry(Run, [&](int Index, int) {
        const TContractViolation violation = FirstContractViolation(EntryRoutine(Index));
        const bool kept = violation.Message.empty();
        AddVerdict(Run.Report, Index, kept, kept ? "OK" : LineField(violation.Message),
                   kept ? "OK" : "Failed", "failing_check", violation.Check, violation.Message);
        return kept;
    });
}

} // namespace

const TSubcommand ContractSubcommand = {
    .Name = "contract",
    .Description =
        "The whole routine contract per entry: every length 0-79 at every offset 0-15, strings at "
        "no-access pages, Source = Dest + 0..16, pointers both 2 mod 4, registers, direction flag "
        "and x87/MMX state; OK or the first violation",
    .ResultFilePattern = nullptr,
    .RunKind = nullptr,
    .AddOptions = nullptr,
    .Execute = ExecuteContract,
    .Streams = true,
};
