// The contract check of an own routine, done in an entry worker (EntryWorker.h), since its code
// never runs in the process that writes files and answers the user.
#pragma once

#include "validation/ContractCheck.h"
#include "workers/WorkerStart.h"

// The name of the job: "contract".
extern const char* const ContractJobName;

// The job, in the worker: entry Index's first violation, as the check and the message on two
// lines (both empty when it keeps the contract).
std::string ContractJob(int Index, const std::string& Parameters);

// Entry Index's first violation, found by the job in a worker; when the routine's code ended or
// stalled the worker, the check "process" and what it did. An "OK" stands only when this process
// confirms the copies of its own sample of the check's cases (ConfirmedCopies.h); otherwise the
// check "confirmation" and why not.
TContractViolation ContractViolationInWorker(int Index);
