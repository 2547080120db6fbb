// contract: the whole routine contract per entry, stricter than the suite; "OK" or the first
// violation with its circumstances.
#include "CliCommand.h"
#include "ContractCheck.h"
#include "EntrySelection.h"
#include "OwnRoutines.h"
#include "Progress.h"

namespace {

bool ExecuteContract(TRun& Run) {
    bool allKept = true;
    int number = 0;
    for (int index : Run.Entries) {
        Run.Progress.Entry(++number, EntryName(index));
        const TContractViolation violation = FirstContractViolation(EntryRoutine(index));
        const bool kept = violation.Message.empty();
        allKept &= kept;
        AddVerdict(Run.Report, index, kept, kept ? "OK" : violation.Message, kept ? "OK" : "Failed",
                   violation.Check, violation.Message);
    }
    return allKept;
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
};
