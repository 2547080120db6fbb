/*
 * Carries a contract violation between processes as text: the worker joins check and message with
 * a line end, and the caller splits them at the first one.
 */
#include "validation/ContractWorker.h"

#include "candidates/OwnRoutines.h"
#include "validation/ConfirmationSamples.h"

const char* const ContractJobName = "contract";

std::string ContractJob(int Index, const std::string&) {
    const TContractViolation violation = FirstContractViolation(EntryRoutine(Index));
    return violation.Check + '\n' + violation.Message;
}

TContractViolation ContractViolationInWorker(int Index) {
    const TEntryJobResult result = RunConfirmedEntryJob(
        ContractJobName, Index, ContractConfirmationSample(ConfirmationRandom()));
    if (!result.Completed)
        return TContractViolation{"process", result.Failure};
    const std::size_t line = result.Answer.find('\n');
    TContractViolation violation{result.Answer.substr(0, line),
                                 line == std::string::npos ? "" : result.Answer.substr(line + 1)};
    // An empty message is the worker's claim that the contract is kept, so only that claim gives
    // way to a failed confirmation; a reported violation stands.
    if (violation.Message.empty() && !result.Unconfirmed.empty())
        violation = TContractViolation{"confirmation", result.Unconfirmed};
    return violation;
}
