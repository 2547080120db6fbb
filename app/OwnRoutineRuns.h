// The window's runs of an own routine: its code is loaded and called only in worker processes
// (EntryWorker.h here; its validation in EntryValidation.h), so whatever it does costs its own
// line only.
#pragma once

#include "BenchmarkMeasurement.h"
#include "EntryWorker.h"

// The jobs a worker of the window program does for it.
const TEntryJobs& WindowEntryJobs();

// Own routine Index measured in a worker; the failed result when its code ended or stalled it.
TBenchmarkResult MeasureOwnRoutine(int Index);

// The alignment digit of the selected entry, own routines included.
char SelectedAlignmentDigit();
