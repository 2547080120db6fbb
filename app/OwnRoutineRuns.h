// The window's runs of an own routine: its code is loaded and called only in worker processes
// (MeasuringJob.h here; its validation in EntryValidation.h), so whatever it does costs its own
// line only.
#pragma once

#include "bench/BenchmarkMeasurement.h"
#include "bench/MeasuringJob.h"
#include "workers/WorkerStart.h"

// The jobs a worker of the window program does for it (WorkerStart.h): an own routine's
// validation and its measurement, as the core's layers name them.
const TWorkerJobs& WindowWorkerJobs();

// Own routine Index measured in a worker; the failed result, with the reason in its Message,
// when its code ended or stalled the worker. Before its first measurement the worker validates
// it (MeasuringGateReason, MeasuringJob.h); one that fails is not measured, then or later: its
// result is the failed one with the validation's reason.
TBenchmarkResult MeasureOwnRoutine(int Index);

// The alignment digit of the selected entry, own routines included.
char SelectedAlignmentDigit();
