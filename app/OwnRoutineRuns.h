// The window's runs of an own routine: its code is loaded and called only in worker processes
// (EntryWorker.h here; its validation in EntryValidation.h), so whatever it does costs its own
// line only.
#pragma once

#include "BenchmarkMeasurement.h"
#include "WorkerStart.h"

// The jobs a worker of the window program does for it (WorkerStart.h): the core's and the
// measurement of one own routine.
const TWorkerJobs& WindowWorkerJobs();

// Own routine Index measured in a worker; the failed result, with the reason in its Message,
// when its code ended or stalled the worker. Before its first measurement the worker validates
// it (OwnRoutineGateReason); one that fails is not measured, then or later: its result is the
// failed one with the validation's reason.
TBenchmarkResult MeasureOwnRoutine(int Index);

// The worker's side: selects entry Index and answers "FAILED SUB1 SUB2 SUB3 BENCH", a tab and
// the failure's message; with ValidateFirst the gate runs first, and a routine that fails it is
// answered "validation", a tab and the reason.
std::string MeasureOwnRoutineJob(int Index, bool ValidateFirst);

// Why the routine in StrCopyFunction may not be measured: the suite's first failure
// ("Validate16: ..."), else the contract check's first violation ("copies: length 0, ..."); empty
// when it passed both.
std::string OwnRoutineGateReason();

// The alignment digit of the selected entry, own routines included.
char SelectedAlignmentDigit();
