#include "ContractWorker.h"

#include "OwnRoutines.h"

const char* const ContractJobName = "contract";

std::string ContractJob(int Index, const std::string&) {
    const TContractViolation violation = FirstContractViolation(EntryRoutine(Index));
    return violation.Check + '\n' + violation.Message;
}

TContractViolation ContractViolationInWorker(int Index) {
    const TEntryJobResult result = RunEntryJob(ContractJobName, Index);
    if (!result.Completed)
        return TContractViolation{"process", result.Failure};
    const std::size_t line = result.Answer.find('\n');
    return TContractViolation{result.Answer.substr(0, line),
                              line == std::string::npos ? "" : result.Answer.substr(line + 1)};
}
